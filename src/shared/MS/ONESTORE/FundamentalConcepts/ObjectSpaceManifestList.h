#pragma once
// The object space manifest list ([MS-ONESTORE]): a start node naming the
// object space, then references to its revision manifest lists, of which the
// last is the current one.

#include <memory>
#include <vector>

namespace Korvanth::MSONESTORE {

class ObjectSpaceManifestListReferenceFND;
class RevisionManifestListReferenceFND;
class StreamOS;

class ObjectSpaceManifestList {
public:
    ObjectSpaceManifestList();
    ~ObjectSpaceManifestList();

    // Every revision manifest list reference, in file order; empty (and
    // logged) when the list's start node is missing or names another object
    // space.
    std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> ReadAll(
        StreamOS& stream, std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference);
    // The last of ReadAll: the object space's current revision manifest list.
    std::shared_ptr<RevisionManifestListReferenceFND> Read(
        StreamOS& stream, std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference);
    // Writes a new list: the start node, then the held references.
    void WriteNew(std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference, StreamOS& stream);
    // Appends a revision manifest list reference, which becomes current.
    void WriteAddRevMan(std::shared_ptr<RevisionManifestListReferenceFND> revisionList,
                        std::shared_ptr<ObjectSpaceManifestListReferenceFND> reference, StreamOS& stream);

    std::vector<std::shared_ptr<RevisionManifestListReferenceFND>>& GetReferences() { return references_; }

private:
    std::vector<std::shared_ptr<RevisionManifestListReferenceFND>> references_;
};

}  // namespace Korvanth::MSONESTORE
