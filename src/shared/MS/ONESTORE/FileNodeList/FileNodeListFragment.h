#pragma once
// One fragment of a file node list ([MS-ONESTORE] FileNodeListFragment): a
// chunk holding a list header, file nodes, the reference to the next
// fragment and a fixed footer.

#include <cstdint>
#include <memory>

#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeListHeader.h"

namespace Korvanth::MSONESTORE {

class FileNodeListFragment {
public:
    static constexpr uint64_t FOOTER = 0x8BC215C38233BA4Bull;
    // Header, nextFragment and footer: a chunk smaller than this cannot be a
    // fragment.
    static constexpr uint64_t MIN_SIZE = FileNodeListHeader::SIZE + FileChunkReference64x32::ENCODED_SIZE + 8;

    // A fragment without a chunk, to be given one.
    FileNodeListFragment() = default;
    explicit FileNodeListFragment(std::shared_ptr<FileNodeChunkReference> chunk);
    // Makes the object the fragment in `chunk`, to be read anew (a list
    // moving from fragment to fragment reuses one).
    void SetChunk(std::shared_ptr<FileNodeChunkReference> chunk) { chunk_ = std::move(chunk); }

    // Reads header, nextFragment and footer. Throws std::runtime_error when
    // the chunk cannot hold a fragment or does not lie within the stream;
    // a wrong magic or footer is logged and thrown unless `lenient`.
    void Read(Stream& stream, bool lenient);
    // Writes header, nextFragment (nil when none) and footer, growing the
    // stream to hold the whole chunk.
    void Write(Stream& stream);

    const std::shared_ptr<FileNodeChunkReference>& chunk() const { return chunk_; }
    const FileNodeListHeader& header() const { return header_; }
    void setHeader(const FileNodeListHeader& header) { header_ = header; }
    // Nil until read or set.
    const FileChunkReference64x32& nextFragment() const { return nextFragment_; }
    void setNextFragment(const FileChunkReference64x32& next) { nextFragment_ = next; }
    uint64_t footer() const { return footer_; }

    // Position of the first file node (chunk + 16).
    uint64_t firstNodePosition() const;
    // Position of the nextFragment field (chunk + size - 20): nodes end here.
    uint64_t nextFragmentPosition() const;

private:
    std::shared_ptr<FileNodeChunkReference> chunk_;
    FileNodeListHeader header_;
    FileChunkReference64x32 nextFragment_;
    uint64_t footer_ = 0;
};

}  // namespace Korvanth::MSONESTORE
