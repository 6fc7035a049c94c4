#pragma once
// The root file node list of one store ([MS-ONESTORE] root file node list):
// the object spaces of the file, which one is the root, and where the file
// data store list is; with the lookups of an object space by its identifier.

#include <memory>
#include <set>
#include <vector>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNode;
class FileDataStoreListReferenceFND;
class ObjectSpaceManifestListReferenceFND;
class ObjectSpaceManifestRootFND;
class RevisionManifest;
class StreamOS;

class RootFileNode {
public:
    using Ptr = std::shared_ptr<RootFileNode>;

    RootFileNode();
    ~RootFileNode();

    // Fills the object from the store's root file node list (strict).
    void Read(StreamOS& stream);
    // Lays out the root file node list of a new file from the object.
    void WriteNew(StreamOS& stream);
    // Appends an object space reference to the list in the file, then to
    // the object.
    void WriteAddOS(std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference, StreamOS& stream);
    // Appends the file data store list reference, then records it.
    void WriteAddFileList(std::shared_ptr<FileNode> node, StreamOS& stream);
    // Makes and appends the ObjectSpaceManifestRootFND naming `osid`.
    void WriteRootOSRef(StreamOS& stream, UUIDex& osid);

    const std::vector<std::shared_ptr<ObjectSpaceManifestListReferenceFND>>& osRefs() const {
        return osRefs_;
    }
    const std::shared_ptr<ObjectSpaceManifestRootFND>& root() const { return root_; }
    FileDataStoreListReferenceFND* fileDataStoreListRef() const { return fileDataStoreListRef_; }
    const std::set<std::shared_ptr<FileNode>>& nodes() const { return nodes_; }

private:
    std::vector<std::shared_ptr<ObjectSpaceManifestListReferenceFND>> osRefs_;
    std::shared_ptr<ObjectSpaceManifestRootFND> root_;
    FileDataStoreListReferenceFND* fileDataStoreListRef_ = nullptr;
    std::set<std::shared_ptr<FileNode>> nodes_;
};

// The root object space's identifier, or the empty identifier.
UUIDex root_osid(const StreamOS& stream);
bool has_root(const StreamOS& stream);
bool is_root_osid(const StreamOS& stream, const UUIDex& osid);
bool has_osid(const StreamOS& stream, const UUIDex& osid);
// Every object space identifier, in file order.
std::vector<UUIDex> copy_osids(const RootFileNode& root);
std::vector<UUIDex> copy_osids(const StreamOS& stream);
// The first reference with that identifier, or null.
std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_osref(const RootFileNode& root, const UUIDex& osid);
// The root object space's reference, or null (logged when the root names no
// listed object space).
std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_root_osref(const RootFileNode& root);
// The named object space's reference (the root one for the empty
// identifier); throws std::runtime_error "Object Space [<id>] was not found".
std::shared_ptr<ObjectSpaceManifestListReferenceFND> find_os_ref(StreamOS& stream, const UUIDex& osid);
// The revision with that identifier in whichever object space holds it.
std::shared_ptr<RevisionManifest> find_revision_in_stream(StreamOS& stream, const UUIDex& rid);

}  // namespace Korvanth::MSONESTORE
