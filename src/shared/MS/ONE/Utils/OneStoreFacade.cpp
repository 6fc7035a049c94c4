#include "shared/MS/ONE/Utils/OneStoreFacade.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/SearchTextExtractor.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/PictureCache.h"
#include "shared/MS/ONESTORE/Utils/Utils+Embedded.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/utils/FSManager.h"
#include "shared/utils/Log.h"

namespace Korvanth::MSONE {

using namespace Korvanth::MSONESTORE;

namespace {

const char* kLogProject = "di_vav_uvu";
const FileOpenMode kRead = FileOpenModeRead;

// Owns every object one factory built, for results that are a node inside
// a tree rather than an object space.
struct BuiltObjects {
    std::shared_ptr<FormatObjectFactory> factory;
    std::vector<FormatObject*> objects;
    ~BuiltObjects() {
        for (FormatObject* object : objects) delete object;
    }
};

template <class Node>
std::shared_ptr<Node> keepWithFactory(std::shared_ptr<FormatObjectFactory> factory, Node* node) {
    auto owner = std::make_shared<BuiltObjects>();
    owner->factory = factory;
    factory->ExtractFormatObjects(owner->objects);
    if (!node) return {};
    return std::shared_ptr<Node>(owner, node);
}

// Makes the object space with `extract` and hands it every object the
// factory built, also those no tree reaches; without a space, or when the
// making fails, the built objects are freed.
template <class Space, class Extract>
std::shared_ptr<Space> extractOwned(FormatObjectFactory& factory, Extract extract) {
    std::vector<FormatObject*> built;
    std::shared_ptr<Space> space;
    try {
        space = extract();
        if (space) factory.ExtractUnknownObjects(space.get());
    } catch (...) {
        // A space already made owns its roots: it takes the built objects
        // as on success and frees them all once when it goes; deleting them
        // here as well would free its roots twice.
        factory.ExtractFormatObjects(built);
        if (space) {
            space->RegisterFormatObjects(&built);
            space.reset();
        } else {
            for (FormatObject* object : built) delete object;
        }
        throw;
    }
    factory.ExtractFormatObjects(built);
    if (space) {
        space->RegisterFormatObjects(&built);
    } else {
        for (FormatObject* object : built) delete object;
    }
    return space;
}

void requireSection(StreamOS& stream) {
    if (stream.header()->fileType(String()) != OneFileTypeSection)
        throw std::runtime_error("Bad file format.");
}

}  // namespace

Facade::Facade(const String& path, std::shared_ptr<ISecurityContext> context)
    : path_(path), securityContext_(std::move(context)) {}

Facade::Facade(std::shared_ptr<std::iostream> stream, std::shared_ptr<ISecurityContext> context)
    : source_(std::move(stream)), securityContext_(std::move(context)) {}

Facade::Facade(const Facade& other)
    : path_(other.path_),
      source_(other.source_),
      securityContext_(other.securityContext_),
      beforeWrite_(other.beforeWrite_),
      afterWrite_(other.afterWrite_) {}

Facade::Facade(std::shared_ptr<StreamOS> stream) : stream_(std::move(stream)) {
    // The caller opened it; writes through it are the caller's business.
    streamMode_ = FileOpenModeRead | FileOpenModeWrite;
}

Facade::~Facade() = default;

std::shared_ptr<Facade> Facade::Create(const String& path) {
    return std::make_shared<Facade>(path, nullptr);
}

std::shared_ptr<StreamOS> Facade::createStream() const {
    return std::make_shared<StreamOS>();
}

std::shared_ptr<FormatObjectFactory> Facade::formatObjectFactory(UUIDex osid,
                                                                 std::shared_ptr<RevisionManifest> manifest,
                                                                 std::vector<RootReference> roots) {
    return std::make_shared<FormatObjectFactory>(osid, manifest, roots);
}

std::shared_ptr<Facade> Facade::clone() {
    return std::make_shared<Facade>(*this);
}

std::shared_ptr<FormatObjectFactory> Facade::formatObjectFactory() {
    return std::make_shared<FormatObjectFactory>();
}

std::shared_ptr<StreamOS> Facade::fileStream(FileOpenMode mode, FileReadMode readMode) {
    const bool wantsWrite = (mode & (FileOpenModeWrite | FileOpenModeCreate)) != FileOpenModeNone;
    const bool hasWrite = (streamMode_ & (FileOpenModeWrite | FileOpenModeCreate)) != FileOpenModeNone;
    if (stream_ && (!wantsWrite || hasWrite || (path_.empty() && !source_))) return stream_;
    if (stream_) {
        // A read-only store cannot write: let go of it and open the file
        // again for writing. Holders of the old store keep their copy, and
        // with it their read lock, so the writer waits for them as usual.
        stream_.reset();
        streamMode_ = FileOpenModeNone;
    }
    auto opened = createStream();
    opened->setSecurityContext(securityContext_);
    if (source_) {
        if (source_->good()) source_->seekp(0);
        source_->seekg(0);
        opened->Open(source_, readMode);
    } else {
        if (!FSManager::fileExists(path_) && (mode & FileOpenModeCreate) == FileOpenModeNone)
            throw std::runtime_error("Couldn't find onestore file at path " + path_.utf8());
        opened->Open(path_, mode | FileOpenModeBinary, readMode);
    }
    // Kept only once it opened: a failed open is tried again next time.
    stream_ = opened;
    streamMode_ = mode;
    return stream_;
}

std::shared_ptr<StreamOS> Facade::fileStream(FileReadMode readMode) {
    return fileStream(kRead, readMode);
}

std::shared_ptr<StreamOS> Facade::readStream() {
    return fileStream(kRead, FileReadModeAll);
}

std::shared_ptr<StreamOS> Facade::writeStream() {
    return fileStream(FileOpenModeRead | FileOpenModeWrite, FileReadModeAll);
}

void Facade::WriteThroughCallbacks(const std::function<void()>& write) {
    if (beforeWrite_) beforeWrite_();
    write();
    if (afterWrite_) afterWrite_();
}

void Facade::CreateOneStoreFile(const UUID& fileType, const UUID& ancestor, const UUID& fileId,
                                const UUIDex& rootOsid, unsigned ffv, std::shared_ptr<FSManager> fs,
                                bool overwrite) {
    if (path_.empty()) throw std::runtime_error("A new store needs a file path");
    if (!fs) fs = std::make_shared<FSManager>();
    // Creating is never a way to lose a file by accident.
    if (!overwrite && fs->exists(path_)) throw std::runtime_error("File already exists: " + path_.utf8());
    stream_.reset();
    streamMode_ = FileOpenModeNone;
    WriteThroughCallbacks([&] {
        fs->makeFile(path_);
        try {
            auto s = fileStream(FileOpenModeCreate | FileOpenModeWrite | FileOpenModeRead, FileReadModeAll);
            write_new(*s, fileType, fileId, ancestor, rootOsid, ffv);
        } catch (...) {
            // Half a store is worse than none.
            stream_.reset();
            streamMode_ = FileOpenModeNone;
            try {
                fs->remove(path_);
            } catch (...) {
            }
            throw;
        }
    });
}

void Facade::CreateOneStoreFile(const UUID& fileType, const UUID& ancestor, const UUID& fileId,
                                std::shared_ptr<FSManager> fs, bool overwrite) {
    CreateOneStoreFile(fileType, ancestor, fileId, UUIDex(UUID::Create(), 1), 0, std::move(fs), overwrite);
}

std::shared_ptr<RevisionManifestList> Facade::CreateNewOS(const UUIDex& osid) {
    auto s = writeStream();
    std::shared_ptr<RevisionManifestList> list;
    WriteThroughCallbacks([&] { list = object_space_write_new(*s, osid); });
    return list;
}

UUIDex Facade::writeRevisionOn(StreamOS& stream, const UUIDex& osid,
                               std::shared_ptr<RevisionManifest> manifest,
                               const std::function<void()>& beforeList) {
    if (!manifest) throw std::invalid_argument("WriteRevision needs a revision");
    auto list = read_rml(stream, osid);
    if (manifest->GetRoleAndContext() == RoleAndContext::Default) {
        // A writer that did not start from the current revision (or from
        // none while there is one) would hide somebody else's changes.
        auto root = DefaultBranch().FindRoot(*list);
        if (root && root->GetRid() != manifest->GetRidDependent())
            throw std::runtime_error(
                "Problem detected when writing new revision. It looks like the data file has been modified. "
                "Last revision will not be saved.");
    }
    list->Insert(manifest, true);
    WriteThroughCallbacks([&] {
        if (beforeList) beforeList();
        list->Write();
    });
    return manifest->GetRid();
}

UUIDex Facade::_WriteRevision(StreamOS& stream, const UUIDex& osid,
                              std::shared_ptr<RevisionManifest> manifest, FileOpenMode) {
    return writeRevisionOn(stream, osid, std::move(manifest), {});
}

UUIDex Facade::WriteRevision(const UUIDex& osid, std::shared_ptr<RevisionManifest> manifest,
                             FileOpenMode mode) {
    return _WriteRevision(*writeStream(), osid, std::move(manifest), mode);
}

UUIDex Facade::WriteRevision(const UUIDex& osid, std::shared_ptr<RevisionManifest> manifest,
                             const UUID& ancestor, const UUID& fileId, FileOpenMode) {
    auto s = writeStream();
    const bool root = osid == UUIDex::Empty() || is_root_osid(*s, osid);
    if (!root) return writeRevisionOn(*s, osid, std::move(manifest), {});
    // The header changes only together with the revision, once the revision
    // is known to be written.
    return writeRevisionOn(*s, osid, std::move(manifest), [&] {
        auto header = s->header();
        if (ancestor != UUID::Empty()) header->guidAncestor = ancestor;
        if (fileId != UUID::Empty()) header->guidFile = fileId;
        if (!path_.empty()) header->UpdateCRC(path_);
        header->Write(*s);
    });
}

void Facade::UpdateCRC(const UUID& fileId) {
    auto s = writeStream();
    auto header = s->header();
    const uint32_t crc = header->crcName;
    const UUID file = header->guidFile;
    header->guidFile = fileId;
    if (!path_.empty()) header->UpdateCRC(path_);
    if (header->crcName == crc && header->guidFile == file) return;
    WriteThroughCallbacks([&] { header->Write(*s); });
}

UUID Facade::GetFileId() {
    return readStream()->header()->guidFile;
}

void Facade::GetSectionInfo(OneFileType* type, FileVersion* version) {
    auto s = readStream();
    if (type) *type = s->header()->fileType(String());
    if (version) *version = s->header()->fileVersion();
}

void Facade::FixRootRef(std::shared_ptr<RevisionManifest> top, std::vector<RootReference>& refs,
                        RootRole role) {
    const int wanted = static_cast<int>(role);
    std::set<const RevisionManifest*> seen;
    for (auto m = top; m && seen.insert(m.get()).second; m = m->GetRevDependent()) {
        for (const auto& ref : m->GetRootObjectReferences()) {
            if (ref.role != wanted) continue;
            if (m->GetRid() == top->GetRid()) return;
            if (ref.oid != UUIDex::Empty()) refs.push_back(ref);
            return;
        }
    }
}

std::vector<RootReference> Facade::FixedRootRefs(std::shared_ptr<RevisionManifest> root) {
    std::vector<RootReference> refs = root->GetRootObjectReferences();
    for (RootRole role : {RootRole::Content, RootRole::MetaData, RootRole::VersionMetaData})
        FixRootRef(root, refs, role);
    return refs;
}

std::shared_ptr<FormatObjectFactory> Facade::InitFactory(UUIDex osid, std::shared_ptr<RevisionManifest> root,
                                                         StreamOS&, TransactionLog*) {
    if (!root) return {};
    auto factory = formatObjectFactory(osid, root, FixedRootRefs(root));
    // A damaged chain that loops back on itself is read once.
    std::set<const RevisionManifest*> seen;
    for (auto m = root; m && seen.insert(m.get()).second; m = m->GetRevDependent()) {
        factory->AddObjectGroup(m->GetObjects());
        for (const auto& override : m->GetDependencyOverrides()) factory->AddDependencyOverride(override);
    }
    factory->ApplyDependencyOverrides();
    return factory;
}

std::shared_ptr<TocObjectSpace> Facade::GetTocData() {
    auto s = readStream();
    auto ref = find_root_osref(*s->rootFN());
    if (!ref) return {};
    const UUIDex osid = ref->gosid;
    auto list = read_rml(*s, osid);
    auto factory = InitFactory(osid, DefaultBranch().FindRoot(*list), *s, s->tLog());
    if (!factory) return {};
    auto space = extractOwned<TocObjectSpace>(*factory, [&] { return factory->ExtractTocObjectSpace(*s); });
    if (space && space->PropertyContainerForTOC())
        space->PropertyContainerForTOC()->SetFileIdentityGuid(s->header()->guidFile);
    return space;
}

std::shared_ptr<SectionObjectSpace> Facade::GetSectionData(std::shared_ptr<EncryptionData>* encryption) {
    std::shared_ptr<EncryptionData> local;
    std::shared_ptr<EncryptionData>& out = encryption ? *encryption : local;
    out.reset();
    auto s = readStream();
    const OneFileType type = s->header()->fileType(String());
    if (type == OneFileTypeFSSHTTP) return {};
    if (type != OneFileTypeSection) throw std::runtime_error("Bad file format.");
    auto ref = find_root_osref(*s->rootFN());
    if (!ref) return {};
    const UUIDex osid = ref->gosid;
    auto list = read_rml(*s, osid);
    auto factory = InitFactory(osid, DefaultBranch().FindRoot(*list), *s, s->tLog());
    out = encryption_data(*list);
    if (!factory || (out && !securityContext_)) return {};
    auto space =
        extractOwned<SectionObjectSpace>(*factory, [&] { return factory->ExtractSectionObjectSpace(*s); });
    if (space && space->SectionMetaData()) space->SectionMetaData()->fileIdentity = s->header()->guidFile;
    return space;
}

std::shared_ptr<SectionObjectSpace> Facade::GetSectionData(std::shared_ptr<EncryptionData>* encryption,
                                                           UUID& fileId, OneFileType* type) {
    auto space = GetSectionData(encryption);
    auto s = readStream();
    fileId = s->header()->guidFile;
    if (type) *type = s->header()->fileType(String());
    return space;
}

std::shared_ptr<JcidSectionMetaData> Facade::GetSectionMetadata(std::shared_ptr<EncryptionData>* encryption) {
    if (!encryption) throw std::invalid_argument("GetSectionMetadata needs somewhere to report encryption");
    encryption->reset();
    auto s = readStream();
    requireSection(*s);
    auto ref = find_root_osref(*s->rootFN());
    if (!ref) return {};
    const UUIDex osid = ref->gosid;
    auto list = read_rml(*s, osid);
    auto factory = InitFactory(osid, DefaultBranch().FindRoot(*list), *s, s->tLog());
    *encryption = encryption_data(*list);
    if (!factory || (*encryption && !securityContext_)) return {};
    JcidSectionMetaData* meta = factory->extractSectionMeta(s.get());
    auto result = keepWithFactory(factory, meta);
    if (result) result->fileIdentity = s->header()->guidFile;
    return result;
}

std::shared_ptr<ObjectSpaceManifestListReferenceFND> Facade::locatePage(StreamOS& stream,
                                                                        const UUIDex& pageOsid,
                                                                        const char* what) {
    requireSection(stream);
    auto ref = find_osref(*stream.rootFN(), pageOsid);
    if (!ref) KLOG(kLogProject, 1) << what << pageOsid.toString() << " was not found" << EndL;
    return ref;
}

std::shared_ptr<FormatObjectFactory> Facade::pageFactory(StreamOS& stream, const UUIDex& pageOsid) {
    auto list = read_rml(stream, pageOsid);
    if (!list) return {};
    return InitFactory(pageOsid, DefaultBranch().FindRoot(*list), stream, stream.tLog());
}

std::shared_ptr<PageObjectSpace> Facade::GetPageData(const UUIDex& pageOsid) {
    auto s = readStream();
    if (!locatePage(*s, pageOsid, "Page ")) return {};
    // The 2007 picture blocks belong to the page being read, on this store.
    s->pictureCache().ResetImagesRefs2007();
    auto factory = pageFactory(*s, pageOsid);
    if (!factory) {
        KLOG(kLogProject, 1) << "Page " << pageOsid.toString() << ": format object factory is NULL" << EndL;
        return {};
    }
    auto space = extractOwned<PageObjectSpace>(*factory, [&] { return factory->ExtractPageObjectSpace(*s); });
    return space;
}

std::shared_ptr<JcidPageMetaData> Facade::GetPageMetaOnly(const UUIDex& pageOsid) {
    auto s = readStream();
    if (!locatePage(*s, pageOsid, "Page Object Space ")) return {};
    auto factory = pageFactory(*s, pageOsid);
    if (!factory) return {};
    return keepWithFactory(factory, factory->ExtractPageMetaRoot(*s));
}

std::shared_ptr<JcidRevisionMetaData> Facade::GetRevisionMetaOnly(const UUIDex& pageOsid) {
    auto s = readStream();
    if (!locatePage(*s, pageOsid, "Page Object Space ")) return {};
    auto factory = pageFactory(*s, pageOsid);
    if (!factory) return {};
    return keepWithFactory(factory, factory->ExtractRevisionMeta(*s));
}

PageObjectsForSearch Facade::GetPageObjectsForSearch(const UUIDex& pageOsid, unsigned* color) {
    auto s = readStream();
    // An empty answer would read as a page whose content is all gone.
    if (!locatePage(*s, pageOsid, "Page Object Space "))
        throw std::out_of_range("Page " + pageOsid.toString().utf8() + " is not in the section");
    auto list = read_rml(*s, pageOsid);
    if (!list || !DefaultBranch().FindRoot(*list)) throw std::runtime_error("Format object factory is null");
    auto space = GetPageData(pageOsid);
    if (!space || !space->PageManifestNode())
        throw std::runtime_error("ExtractPageObjectsForSearch:Missing PageManifestNode");
    JcidPageNode* page = space->PageManifestNode()->GetPageNode();
    if (!page) throw std::runtime_error("ExtractPageObjectsForSearch:Missing PageNode");
    if (color) *color = page->GetBGColor();
    SearchTextExtractor extractor;
    PageObjectsForSearch result = extractor.ExtractPageObjectsForSearch(space->PageManifestNode().get());
    result.KeepAlive(space);
    return result;
}

std::shared_ptr<RevisionManifestList> Facade::GetRevisionManifestList(const UUIDex& osid) {
    return read_rml(*readStream(), osid);
}

UUIDex Facade::GetPageLatestRevisionID(const UUIDex& osid) {
    // An object space the file does not hold has no newest revision either.
    auto s = readStream();
    if (!has_osid(*s, osid)) return UUIDex::Empty();
    auto list = read_rml_try(*s, osid);
    if (!list) return UUIDex::Empty();
    auto root = DefaultBranch().FindRoot(*list);
    return root ? root->GetRid() : UUIDex::Empty();
}

std::shared_ptr<FormatObjectFactory> Facade::GetFormatObjectFactory(
    const UUIDex& osid, std::shared_ptr<RevisionManifestList> list) {
    auto s = readStream();
    if (!list) list = read_rml(*s, osid);
    if (!list) return {};
    return InitFactory(osid, DefaultBranch().FindRoot(*list), *s, s->tLog());
}

bool Facade::HasAttachment(const UUID& fileId) {
    auto files = embedded_list_read(*readStream());
    return std::find(files.begin(), files.end(), fileId) != files.end();
}

void Facade::InitPageRead(StreamOS& stream, const UUIDex& pageOsid, TransactionLog&,
                          std::shared_ptr<ObjectSpaceManifestListReferenceFND>& out) {
    requireSection(stream);
    out.reset();
    out = locatePage(stream, pageOsid, "Page ");
}

std::shared_ptr<StreamOS> stream(Facade& facade) {
    return facade.clone()->fileStream(FileOpenModeRead | FileOpenModeWrite, FileReadModeAll);
}
std::shared_ptr<StreamOS> stream_inp(Facade& facade) {
    return facade.clone()->fileStream(FileOpenModeRead, FileReadModeAll);
}
std::shared_ptr<StreamOS> stream_out(Facade& facade) {
    return facade.clone()->fileStream(FileOpenModeWrite, FileReadModeAll);
}
std::shared_ptr<StreamOS> stream_new(Facade& facade) {
    return facade.clone()->fileStream(FileOpenModeCreate | FileOpenModeWrite | FileOpenModeRead,
                                      FileReadModeAll);
}

}  // namespace Korvanth::MSONE
