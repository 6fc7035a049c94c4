#pragma once
// A file node list that gives every node it writes new identifiers first:
// the list a store opens once ids_rebuild_on_write is installed, so that a
// store written through it comes out with new identifiers without a second
// pass over the file.

#include <functional>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeList.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNodeListRebuildOutIDs : public FileNodeList {
public:
    FileNodeListRebuildOutIDs(std::shared_ptr<FileNodeChunkReference> chunk, StreamOS& stream, bool create,
                              bool lenient, std::function<UUID(const UUID&)> ids);

    using FileNodeList::WriteNext;
    // Replaces the node's identifiers in memory, then appends it as a plain
    // list does. The caller's node keeps the new identifiers.
    void WriteNext(FileNode* node) override;

private:
    std::function<UUID(const UUID&)> ids_;
    std::function<void(std::function<void()>)> apply_;
    std::function<void(UUID&)> guid_;
    std::function<void(UUIDex&)> exguid_;
};

}  // namespace Korvanth::MSONESTORE
