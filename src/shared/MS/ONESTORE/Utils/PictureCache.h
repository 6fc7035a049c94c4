#pragma once
// The picture blocks of a 2007-layout section. Such a section keeps no file
// data store: a picture's data is a part of its picture container's data
// block, and the picture is named by a GUID derived from the container's
// object identifier. The reader of picture containers records each block
// here while it reads a page; the store's file extractor then serves the
// pictures by GUID.
//
// A cache belongs to one open store (StreamOS::pictureCache), so stores read
// on different threads never share one, and each store's blocks are looked
// up only in that store's file.

#include <list>
#include <map>
#include <memory>

#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;

class PictureCache {
public:
    using Ptr = std::shared_ptr<PictureCache>;

    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Records the data block of the picture named `guid`. A GUID already
    // recorded keeps its first block; returns whether the block was added.
    bool Insert(const UUID& guid, std::shared_ptr<FileNodeChunkReference> block);
    // The block recorded for `guid`, or null.
    std::shared_ptr<FileNodeChunkReference> Find(const UUID& guid) const;
    // The recorded GUIDs in GUID order.
    std::list<UUID> Guids() const;
    bool Empty() const { return blocks_.empty(); }
    // Forgets every block: page readers call it before they read a page.
    void ResetImagesRefs2007();

private:
    std::map<UUID, std::shared_ptr<FileNodeChunkReference>> blocks_;
};

}  // namespace Korvanth::MSONESTORE
