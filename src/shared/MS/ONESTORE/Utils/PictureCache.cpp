#include "shared/MS/ONESTORE/Utils/PictureCache.h"

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"

namespace Korvanth::MSONESTORE {

bool PictureCache::Insert(const UUID& guid, std::shared_ptr<FileNodeChunkReference> block) {
    return blocks_.emplace(guid, std::move(block)).second;
}

std::shared_ptr<FileNodeChunkReference> PictureCache::Find(const UUID& guid) const {
    const auto it = blocks_.find(guid);
    return it == blocks_.end() ? nullptr : it->second;
}

std::list<UUID> PictureCache::Guids() const {
    std::list<UUID> guids;
    for (const auto& entry : blocks_) guids.push_back(entry.first);
    return guids;
}

void PictureCache::ResetImagesRefs2007() {
    blocks_.clear();
}

}  // namespace Korvanth::MSONESTORE
