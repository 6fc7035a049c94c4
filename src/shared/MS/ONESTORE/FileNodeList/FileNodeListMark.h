#pragma once
// Where the next read of a file node list starts: enough to open the list
// again there later and read on as the list would have.

#include <cstdint>
#include <memory>

namespace Korvanth::MSONESTORE {

class FileNodeChunkReference;

struct FileNodeListMark {
    std::shared_ptr<FileNodeChunkReference> fragment;
    uint32_t listID = 0;
    uint32_t count = 0;
    uint32_t readPosition = 0;
};

}  // namespace Korvanth::MSONESTORE
