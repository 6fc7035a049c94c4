#include "common/PellaryNS/Model/MWModel/MWStoreFiles.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "common/addin/format/MWFormat.h"
#include "shared/MS/ONE/ComplexTypes/NodeClasses.h"
#include "shared/MS/ONE/FundamentalConcepts/FormatObjectFactory.h"
#include "shared/MS/ONE/FundamentalConcepts/ObjectSpace.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifest.h"
#include "shared/UtilsNS/NS/KRString.h"

using namespace UtilsNS;

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

std::shared_ptr<StreamOS> openToRead(const std::string& path, FileReadMode mode) {
    auto stream = std::make_shared<StreamOS>();
    stream->Open(copyXX(path), FileOpenModeRead | FileOpenModeBinary, mode);
    return stream;
}

}  // namespace

MWFileHeaderInfo MWReadFileHeader(const std::string& path) {
    auto stream = openToRead(path, FileReadModeHeader);
    const Header& header = *stream->header();
    MWFileHeaderInfo info;
    info.guidFile = KRUUID(header.guidFile);
    info.guidAncestor = KRUUID(header.guidAncestor);
    info.guidFileVersion = KRUUID(header.guidFileVersion);
    info.nFileVersionGeneration = header.nFileVersionGeneration;
    info.isPackaged = header.fileType(String()) == OneFileTypeFSSHTTP;
    info.isToc = header.guidFileType == Header::FILETYPE_ONETOC2;
    info.isSection = header.guidFileType == Header::FILETYPE_ONE && !info.isPackaged;
    info.is2007 = !info.isPackaged && header.is2007() && header.fileType(String()) == OneFileTypeSection;
    stream->Close();
    return info;
}

void MWStampFileHeader(Korvanth::MSONE::Facade& facade, const std::optional<KRUUID>& guidFile,
                       const std::optional<KRUUID>& guidAncestor) {
    const std::string path = facade.path().utf8();
    // Checked before the file is opened for writing.
    const MWFileHeaderInfo info = MWReadFileHeader(path);
    if (info.isPackaged)
        throw std::runtime_error("The file is in a packaging that cannot be written: " + path);
    // A damaged header is no place to stamp identities into.
    if (!info.isToc && !info.isSection)
        throw std::runtime_error("Not a section or table of contents: " + path);
    const UUID file = (guidFile ? *guidFile : info.guidFile).copyXX();
    if (!guidAncestor || guidAncestor->sameGuid(info.guidAncestor)) {
        facade.UpdateCRC(file);
        return;
    }
    // The facade stamps no ancestor of its own; the header is written here,
    // all of it at once, inside the facade's write.
    auto stream = facade.fileStream(FileOpenModeRead | FileOpenModeWrite, FileReadModeAll);
    auto header = stream->header();
    header->guidFile = file;
    header->guidAncestor = guidAncestor->copyXX();
    header->UpdateCRC(facade.path());
    facade.WriteThroughCallbacks([&] { header->Write(*stream); });
}

void MWWriteTocRevision(Korvanth::MSONE::Facade& facade, const MWRevisionBase& base, const KRUUID& ancestor,
                        const KRUUID& fileGuid, const std::shared_ptr<RevisionManifestNew>& revision) {
    const std::string path = facade.path().utf8();
    // Checked before the file is opened for writing, which would start
    // changing it.
    if (!MWReadFileHeader(path).isToc) throw std::runtime_error("Not a table of contents: " + path);
    revision->SetRidDependent(base.rid);
    facade.WriteRevision(base.osid, revision, ancestor.isZero() ? UUID() : ancestor.copyXX(),
                         fileGuid.isZero() ? UUID() : fileGuid.copyXX(),
                         FileOpenModeRead | FileOpenModeWrite);
}

namespace {

// Makes the file under a temporary name with `build`, then renames it into
// place and gives it the checksum of its final name, all in one write of
// `target`.
void createBeside(const MWOneNoteTraits& traits, Korvanth::MSONE::Facade& target, const std::string& suffix,
                  const UUID& fileGuid, const std::function<void(Korvanth::MSONE::Facade&)>& build) {
    namespace fs = std::filesystem;
    const std::string path = target.path().utf8();
    std::error_code error;
    if (fs::exists(path, error)) throw std::runtime_error("A file is already there: " + path);
    const std::string temp = path + ".new-" + newGuidString() + suffix;
    try {
        {
            auto staging =
                traits.facadeWithPath_FileManager_AndSecurityContext(temp, nullptr, target.securityContext());
            build(*staging);
        }
        target.WriteThroughCallbacks([&] {
            if (fs::exists(path, error)) throw std::runtime_error("A file appeared meanwhile: " + path);
            fs::rename(temp, path);
            // The name checksum of the temporary name is replaced through a
            // facade of its own, so the hooks see one write.
            traits.facadeWithPath_FileManager_AndSecurityContext(path, nullptr, target.securityContext())
                ->UpdateCRC(fileGuid);
        });
    } catch (...) {
        fs::remove(temp, error);
        throw;
    }
}

}  // namespace

void MWCreateTocFile(const MWOneNoteTraits& traits, Korvanth::MSONE::Facade& target, const KRUUID& ancestor,
                     const KRUUID& fileGuid, const UUIDex& rootOsid,
                     const std::shared_ptr<RevisionManifestNew>& revision) {
    createBeside(traits, target, "", fileGuid.copyXX(), [&](Korvanth::MSONE::Facade& staging) {
        staging.CreateOneStoreFile(Header::FILETYPE_ONETOC2, ancestor.copyXX(), fileGuid.copyXX(), rootOsid,
                                   0, nullptr);
        revision->SetRidDependent(UUIDex::Empty());
        staging.WriteRevision(rootOsid, revision, FileOpenModeRead | FileOpenModeWrite);
    });
}

void MWCreateEmptySectionFile(const MWOneNoteTraits& traits, Korvanth::MSONE::Facade& target,
                              const KRUUID& fileGuid, const KRUUID& ancestor) {
    createBeside(traits, target, "." + traits.fileExtensionForSection(), fileGuid.copyXX(),
                 [&](Korvanth::MSONE::Facade& staging) {
                     const UUIDex osid = UUIDex::Generate();
                     staging.CreateOneStoreFile(Header::FILETYPE_ONE, ancestor.copyXX(), fileGuid.copyXX(),
                                                osid, 0, nullptr);
                     auto factory = std::make_shared<MSONE::FormatObjectFactory>(
                         osid, nullptr, std::vector<RootReference>{});
                     MSONE::SectionObjectSpace space(osid, factory, nullptr);
                     if (!space.SectionNode() || !space.SectionMetaData())
                         throw std::runtime_error("Unable to make a section");
                     auto revision = std::make_shared<RevisionManifestNew>(UUIDex::Generate());
                     revision->SetRoleAndContext(RoleAndContext::Default);
                     revision->AddObject(space.SectionNode()->GetObjectSpaceObject());
                     revision->AddObject(space.SectionMetaData()->GetObjectSpaceObject());
                     revision->AddRootReference(RootReference(space.SectionNode()->GetOid(), 1));
                     revision->AddRootReference(RootReference(space.SectionMetaData()->GetOid(), 2));
                     staging.WriteRevision(osid, revision, FileOpenModeRead | FileOpenModeWrite);
                 });
}
