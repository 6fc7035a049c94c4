#include <algorithm>
#include <set>
#include <stdexcept>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeTypes/ObjectSpaceManifestNodes.h"
#include "shared/MS/ONESTORE/FileStructure/HashedChunkList.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/FileStructure/TransactionLog.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/Branch.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/ObjectSpaceObject.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RevisionManifestList.h"
#include "shared/MS/ONESTORE/FundamentalConcepts/RootFileNode.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectGraph.h"
#include "shared/MS/ONESTORE/Utils/Utils+ObjectSpace.h"
#include "shared/MS/ONESTORE/Utils/Utils+RefCounts.h"
#include "shared/MS/ONESTORE/Utils/Utils+RevisionChain.h"

namespace Korvanth::MSONESTORE {

namespace {

// Layout of a new store: the header, then one 1024-byte chunk each for the
// root file node list, the transaction log and the hashed chunk list.
constexpr uint64_t CHUNK_SIZE = 0x400;
constexpr uint64_t ROOT_LIST_POSITION = 0x400;
constexpr uint64_t TRANSACTION_LOG_POSITION = 0x800;
constexpr uint64_t HASHED_CHUNK_LIST_POSITION = 0xC00;

// Grows the stream with zero bytes over the chunk at `position`.
std::shared_ptr<FileChunkReference64x32> layChunk(StreamOS& stream, uint64_t position) {
    stream.Expand(position + CHUNK_SIZE - 1);
    stream.WriteByte(0);
    return std::make_shared<FileChunkReference64x32>(position, CHUNK_SIZE);
}

uint64_t lengthOf(StreamOS& stream) {
    return static_cast<uint64_t>(stream.Length());
}

}  // namespace

void write_new(StreamOS& stream, const UUID& fileType, const UUID& file, const UUID& ancestor,
               const UUIDex& rootOsid, uint32_t fileFormatVersion) {
    const UUID guid = file ? file : UUID::Create();
    Header& header = *stream.header();
    header.Init(stream.path(), fileType, guid, ancestor);
    if (fileFormatVersion != 0) header.ffvLastCodeThatWroteToThisFile = fileFormatVersion;
    _write_new_f(stream, rootOsid);
}

void write_new(StreamOS& stream, const UUIDex& rootOsid) {
    _write_new_f(stream, rootOsid);
}

void _write_new_f(StreamOS& stream, const UUIDex& rootOsid) {
    _write_new(stream, rootOsid, rootOsid != UUIDex::Empty());
}

void _write_new(StreamOS& stream, bool withRootObjectSpace) {
    if (withRootObjectSpace)
        _write_new(stream, UUIDex::Generate(), true);
    else
        _write_new(stream, UUIDex::Empty(), false);
}

void _write_new(StreamOS& stream, const UUIDex& rootOsid, bool withRootObjectSpace) {
    Header& header = *stream.header();
    header.Write(stream, 0, lengthOf(stream), false);

    header.fcrTransactionLog = layChunk(stream, TRANSACTION_LOG_POSITION);
    stream.tLog()->Read(stream);
    // The whole layout is one transaction: a store interrupted before its
    // end reads as having no lists at all.
    TransactionLogger logger(stream);

    header.fcrHashedChunkList = layChunk(stream, HASHED_CHUNK_LIST_POSITION);
    stream.hashedChunkList()->Init(stream);
    header.Write(stream, 0, lengthOf(stream), false);

    header.fcrFileNodeListRoot = std::make_shared<FileChunkReference64x32>(ROOT_LIST_POSITION, CHUNK_SIZE);
    stream.Seek(static_cast<long long>(TRANSACTION_LOG_POSITION), SeekOriginBegin);
    header.Write(stream, 0, lengthOf(stream), true);
    stream.resetCRC();

    RootFileNode& root = *stream.rootFN();
    if (!withRootObjectSpace) {
        root.WriteNew(stream);
        return;
    }
    auto osReference = std::make_shared<ObjectSpaceManifestListReferenceFND>();
    osReference->SetFndChunkRef(stream.GetNextEmptyChunk());
    osReference->gosid = rootOsid;
    // The root list is laid out empty and then gets the reference and the
    // root node appended, which gives the same list as writing both at once.
    root.WriteNew(stream);
    root.WriteAddOS(osReference, stream);
    UUIDex rootId = osReference->gosid;
    root.WriteRootOSRef(stream, rootId);

    ObjectSpaceManifestList manifests;
    manifests.WriteNew(osReference, stream);
    auto revisions = std::make_shared<RevisionManifestListReferenceFND>();
    revisions->SetFndChunkRef(stream.GetNextEmptyChunk());
    manifests.WriteAddRevMan(revisions, osReference, stream);
    write_new(stream, *revisions, osReference->gosid);
}

bool object_space_exists(StreamOS& stream, const UUIDex& osid) {
    const RootFileNode* root = stream.rootFN();
    return root && find_osref(*root, osid) != nullptr;
}

std::shared_ptr<ObjectSpaceManifestListReferenceFND> object_space_write_new_ref(StreamOS& stream,
                                                                                const UUIDex& osid) {
    auto reference = std::make_shared<ObjectSpaceManifestListReferenceFND>();
    reference->gosid = osid == UUIDex::Empty() ? UUIDex::Generate() : osid;
    TransactionLogger logger(stream);
    reference->SetFndChunkRef(stream.GetNextEmptyChunk());
    stream.rootFN()->WriteAddOS(reference, stream);
    ObjectSpaceManifestList().WriteNew(reference, stream);
    return reference;
}

std::shared_ptr<RevisionManifestList> object_space_write_new(StreamOS& stream, const UUIDex& osid) {
    TransactionLogger logger(stream);
    auto reference = object_space_write_new_ref(stream, osid);
    return write_new_rml(stream, reference->gosid);
}

std::shared_ptr<RevisionManifestList> object_space_write_new(StreamOS& stream) {
    return object_space_write_new(stream, UUIDex::Empty());
}

std::vector<UUIDex> object_space_get_referenced_osids(StreamOS& stream, unsigned int role) {
    if (!has_root(stream)) throw DamagedFileError("Unable to find referenced osids: no revision list");
    const auto list = read_rml_try(stream, root_osid(stream));
    if (!list) throw DamagedFileError("Unable to find referenced osids: no revision list");
    const auto revision = DefaultBranch().FindRoot(*list);
    if (!revision) throw DamagedFileError("Unable to find referenced osids: no root revision");

    const RootsMap found = roots(revision);
    const auto root = found.find(static_cast<int>(role));
    if (root == found.end()) throw DamagedFileError("Unable to find referenced osids: no root object id");
    const ObjectsMap live = objects_alive(revision);
    const auto object = live.find(root->second);
    if (object == live.end() || !object->second)
        throw DamagedFileError("Unable to find referenced osids: no root object");

    std::vector<UUIDex> result;
    // Live objects may still name objects the revision does not hold (a
    // damaged section); the object spaces reachable otherwise are still
    // the answer.
    referenced_osids(*object->second, live, result, 1);
    return result;
}

void referenced_osids(ObjectSpaceObject& object, const ObjectsMap& objects, std::vector<UUIDex>& out,
                      int ignoreMissing) {
    // The walk takes the object by shared pointer but never keeps it; the
    // caller owns it.
    std::shared_ptr<ObjectSpaceObject> start(std::shared_ptr<ObjectSpaceObject>(), &object);
    for (const auto& osid : reachable_osids(start, objects, ignoreMissing != 0))
        if (std::find(out.begin(), out.end(), osid) == out.end()) out.push_back(osid);
}

void object_space_get_objects_all(const RevisionManifestList& list, ObjectsMap& objects) {
    for (const auto& head : find_root_revisions(list)) objects.merge(objects_all(head));
}

void object_space_get_objects_alive(const RevisionManifestList& list, ObjectsMap& objects) {
    for (const auto& head : find_root_revisions(list)) objects.merge(objects_alive(head));
}

const String onenote_toc_extension(L".onetoc2");
const String onenote_section_extension(L".one");
const std::vector<String> onenote_extensions{String(L".onetoc2"), String(L".one")};

bool is_onenote_toc(const String& name) {
    return name.endsWith(onenote_toc_extension);
}

bool is_onenote_section(const String& name) {
    return name.endsWith(onenote_section_extension);
}

bool is_onenote_file(const String& name) {
    return is_onenote_section(name) || is_onenote_toc(name);
}

}  // namespace Korvanth::MSONESTORE
