#pragma once
// A batch of objects that share one table of GUIDs, so that their compact
// identifiers mean the same thing. Sections of the 2010 layout keep every
// batch in a node list of its own that the revision points to; the other
// layouts write the same nodes straight into the revision.

#include <list>
#include <memory>
#include <vector>

namespace Korvanth {
class Stream;
}

namespace Korvanth::MSONESTORE {

class DataSignatureGroupDefinitionFND;
class FileNode;
class FileNodeList;
class GlobalIdentificationTable;
class HashedChunkList;
class ObjectInfoDependencyOverrideData;
class ObjectSpaceObject;

class ObjectGroup {
public:
    ObjectGroup();
    ~ObjectGroup();

    std::shared_ptr<GlobalIdentificationTable> GetGIT() const { return git_; }
    void SetGIT(std::shared_ptr<GlobalIdentificationTable> git) { git_ = std::move(git); }
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& GetObjects() const { return objects_; }
    std::vector<std::shared_ptr<ObjectSpaceObject>>& GetObjectsMutable() { return objects_; }
    bool HasData() const { return !objects_.empty(); }

    // Appends the table, the data signature node and one node per object to
    // the list. The hashed chunk list argument is not used: the store's own
    // is taken from the stream, which must be the store's StreamOS.
    void Write(FileNodeList* list, Stream& stream, DataSignatureGroupDefinitionFND* signature,
               HashedChunkList* hashedChunkList);

    // The group checksum over the objects' reference counts and the override
    // entries, with the store's CRC algorithm.
    unsigned CalculateCrc(Stream& stream, std::shared_ptr<ObjectInfoDependencyOverrideData> data) const;
    // After reading: resolves the overrides' CompactIDs and checks the
    // checksum (a mismatch is logged only).
    void ResolveIDsInDepOverrides(Stream& stream,
                                  std::shared_ptr<ObjectInfoDependencyOverrideData> data) const;
    // Before writing: gives the overrides CompactIDs of the group's table and
    // stores the checksum.
    void ResolveCompactIDsInDepOverrides(Stream& stream,
                                         std::shared_ptr<ObjectInfoDependencyOverrideData> data) const;

private:
    std::shared_ptr<GlobalIdentificationTable> git_;
    std::vector<std::shared_ptr<ObjectSpaceObject>> objects_;
};

void resolve_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                 std::shared_ptr<ObjectInfoDependencyOverrideData> data);
void resolve_compact_ids(Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
                         std::shared_ptr<ObjectInfoDependencyOverrideData> data);

// For each object in order its declaration node, with the object's property
// block written into the file. The stream must be the store's StreamOS; its
// position is restored afterwards.
std::list<std::shared_ptr<FileNode>> GetFileNodes(
    Stream& stream, std::shared_ptr<GlobalIdentificationTable> table,
    const std::vector<std::shared_ptr<ObjectSpaceObject>>& objects);

}  // namespace Korvanth::MSONESTORE
