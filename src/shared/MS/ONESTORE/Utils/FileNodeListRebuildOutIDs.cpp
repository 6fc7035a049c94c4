#include "shared/MS/ONESTORE/Utils/FileNodeListRebuildOutIDs.h"

#include "shared/MS/ONESTORE/Utils/Utils+IDs.h"

namespace Korvanth::MSONESTORE {

FileNodeListRebuildOutIDs::FileNodeListRebuildOutIDs(std::shared_ptr<FileNodeChunkReference> chunk,
                                                     StreamOS& stream, bool create, bool lenient,
                                                     std::function<UUID(const UUID&)> ids)
    : FileNodeList(std::move(chunk), stream, create, lenient), ids_(std::move(ids)) {
    apply_ = [](std::function<void()> action) { action(); };
    guid_ = [this](UUID& id) { id = ids_(id); };
    exguid_ = [this](UUIDex& id) { id.SetID(ids_(id.ID())); };
}

void FileNodeListRebuildOutIDs::WriteNext(FileNode* node) {
    fnd_ids_visit(node, apply_, guid_, exguid_);
    FileNodeList::WriteNext(node);
}

}  // namespace Korvanth::MSONESTORE
