#include "shared/MS/ONESTORE/FileNodeList/FileNodeListFragment.h"

#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/utils/Log.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

namespace {

constexpr uint64_t NEXT_FRAGMENT_FROM_END = FileChunkReference64x32::ENCODED_SIZE + 8;

}  // namespace

FileNodeListFragment::FileNodeListFragment(std::shared_ptr<FileNodeChunkReference> chunk)
    : chunk_(std::move(chunk)) {}

uint64_t FileNodeListFragment::firstNodePosition() const {
    return chunk_->GetPosition() + FileNodeListHeader::SIZE;
}

uint64_t FileNodeListFragment::nextFragmentPosition() const {
    return chunk_->GetPosition() + chunk_->GetSize() - NEXT_FRAGMENT_FROM_END;
}

void FileNodeListFragment::Read(Stream& stream, bool lenient) {
    // Whatever the leniency, a chunk that cannot hold the fixed parts of a
    // fragment, or that runs past the file, cannot be read at all.
    if (!chunk_ || chunk_->GetSize() < MIN_SIZE)
        throw std::runtime_error("FileNodeListFragment is too small");
    const long long length = stream.Length();
    const uint64_t position = chunk_->GetPosition();
    if (length < 0 || position > static_cast<uint64_t>(length) ||
        chunk_->GetSize() > static_cast<uint64_t>(length) - position)
        throw std::runtime_error("FileNodeListFragment lies outside the file");

    if (InPlaceBytes* bytes = stream.inPlace(); bytes && bytes->holds(position, chunk_->GetSize())) {
        // Bytes in memory are read where they lie; the stream ends up after
        // the footer, as reading through it leaves it.
        header_.Read(bytes->data + position, position, lenient);
        const uint64_t tail = nextFragmentPosition();
        const unsigned char* at = bytes->data + tail;
        nextFragment_ = FileChunkReference64x32(loadU64(at), loadU32(at + 8));
        footer_ = loadU64(at + FileChunkReference64x32::ENCODED_SIZE);
        bytes->position = static_cast<size_t>(tail + FileChunkReference64x32::ENCODED_SIZE + 8);
    } else {
        stream.Seek(static_cast<long long>(position), SeekOriginBegin);
        header_.Read(stream, lenient);
        stream.Seek(static_cast<long long>(nextFragmentPosition()), SeekOriginBegin);
        const uint64_t nextPosition = StreamBytes::readU64(stream);
        nextFragment_ = FileChunkReference64x32(nextPosition, StreamBytes::readU32(stream));
        footer_ = StreamBytes::readU64(stream);
    }
    if (footer_ != FOOTER) {
        static constexpr const char* message = "Footer of FileNodeListFragment MUST be 0x8BC215C38233BA4B";
        KLOG("re_vivuzodo_zid", 1) << message << Korvanth::EndL;
        if (!lenient) throw std::runtime_error(message);
    }
}

void FileNodeListFragment::Write(Stream& stream) {
    if (!chunk_ || chunk_->GetSize() < MIN_SIZE)
        throw std::runtime_error("FileNodeListFragment is too small");
    stream.Seek(static_cast<long long>(chunk_->GetPosition()), SeekOriginBegin);
    header_.Write(stream);
    const uint64_t nextPosition = nextFragmentPosition();
    const long long length = stream.Length();
    if (length < 0 || static_cast<uint64_t>(length) < nextPosition) stream.Expand(nextPosition);
    stream.Seek(static_cast<long long>(nextPosition), SeekOriginBegin);
    nextFragment_.Write(stream);
    StreamBytes::writeUInt(stream, FOOTER, 8);
    footer_ = FOOTER;
}

}  // namespace Korvanth::MSONESTORE
