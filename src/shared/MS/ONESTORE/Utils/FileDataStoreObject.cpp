#include "shared/MS/ONESTORE/Utils/FileDataStoreObject.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "shared/MS/ONESTORE/Errors.h"
#include "shared/MS/ONESTORE/FileNodeList/FileNodeChunkReference.h"
#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"
#include "shared/MS/ONESTORE/FileNodeTypes/FileDataNodes.h"
#include "shared/MS/ONESTORE/FileStructure/StreamOS.h"
#include "shared/MS/ONESTORE/Utils/SecurityContext.h"
#include "shared/utils/DeviceStream.h"
#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

const UUID FileDataStoreObject::GuidHeader = UUID::Parse("{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}");
const UUID FileDataStoreObject::GuidFooter = UUID::Parse("{71FBA722-0F79-4A0B-BB13-899256426B24}");

namespace {

using FragmentStream = DeviceStream<ByteStreamFragmentSource>;

// The bytes [start, start + length) of the store's file, read as the caller
// reads them.
std::shared_ptr<std::istream> fragment(StreamOS& stream, uint64_t start, uint64_t length) {
    return std::make_shared<FragmentStream>(
        stream.istream(), std::streampos(static_cast<std::streamoff>(start)), static_cast<long>(length));
}

// A block must lie inside the file before anything in it is believed.
void requireInFile(const std::shared_ptr<FileNodeChunkReference>& block, StreamOS& stream) {
    if (is_bad(block)) throw DamagedFileError("FileDataStoreObject reference is nil");
    const uint64_t length = static_cast<uint64_t>(stream.Length());
    if (block->GetPosition() > length || block->GetSize() > length - block->GetPosition())
        throw DamagedFileError("FileDataStoreObject lies outside the file");
}

}  // namespace

std::shared_ptr<std::istream> FileDataStoreObject::Read(std::shared_ptr<FileNodeChunkReference> block,
                                                        StreamOS& stream) {
    requireInFile(block, stream);
    const uint64_t start = block->GetPosition();
    const uint64_t size = block->GetSize();
    if (size < HEADER_SIZE + FOOTER_SIZE)
        throw DamagedFileError("FileDataStoreObject is shorter than its frame");

    stream.Seek(static_cast<long long>(start), SeekOriginBegin);
    if (StreamBytes::readGuid(stream) != GuidHeader)
        throw DamagedFileError(
            "FileDataStoreObject.guidHeader must be {BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}");
    const uint64_t cbLength = StreamBytes::readU64(stream);
    if (cbLength > size - HEADER_SIZE - FOOTER_SIZE)
        throw DamagedFileError("FileDataStoreObject.cbLength exceeds its block");

    // The block's size, not cbLength, says where the footer is.
    stream.Seek(static_cast<long long>(start + size - FOOTER_SIZE), SeekOriginBegin);
    if (StreamBytes::readGuid(stream) != GuidFooter)
        throw DamagedFileError(
            "FileDataStoreObject.guidFooter must be {71FBA722-0F79-4A0B-BB13-899256426B24}");

    dataLength_ = cbLength;
    return fragment(stream, start + HEADER_SIZE, cbLength);
}

uint64_t FileDataStoreObject::Write(std::shared_ptr<FileNodeChunkReference> block, std::istream& in,
                                    StreamOS& stream) {
    if (is_bad(block)) throw DamagedFileError("FileDataStoreObject reference is nil");
    const uint64_t start = block->GetPosition();

    // The input is taken whole, from its beginning, whatever was read of it.
    in.clear();
    const std::streamoff inputLength = size(in);
    if (inputLength < 0) throw StoreIOError("Unable to read the file to embed");

    stream.Seek(static_cast<long long>(start), SeekOriginBegin);
    StreamBytes::writeGuid(stream, GuidHeader);
    // cbLength (filled in below), unused and reserved.
    StreamBytes::writeBytes(stream, std::vector<uint8_t>(HEADER_SIZE - 16, 0));

    uint64_t length = 0;
    const std::shared_ptr<ISecurityContext> context = stream.securityContext();
    // An empty plain file writes nothing; a stream insertion of no bytes
    // would mark the store's stream failed.
    if (context || inputLength > 0) {
        std::shared_ptr<std::ostream> out = stream.ostream();
        long written = -1;
        try {
            written = MSONESTORE::copy(in, *out, context);
        } catch (...) {
            out->clear();
            throw;
        }
        // A source that fails midway leaves fewer bytes than it promised.
        const std::streamoff end = out->tellp();
        if (written < 0 || !*out || end != static_cast<std::streamoff>(start + HEADER_SIZE + written)) {
            // The transaction that wrote this block is dropped; the store
            // stays usable.
            out->clear();
            throw StoreIOError("Unable to write the embedded file data");
        }
        length = static_cast<uint64_t>(written);
    }

    // Real files pad the data so that the whole object is a multiple of 8
    // bytes long, and the footer ends it.
    const uint64_t padding = (ALIGNMENT - (HEADER_SIZE + length) % ALIGNMENT) % ALIGNMENT;
    std::vector<uint8_t> tail(padding, 0);
    const Buffer footer = GuidFooter.toBuffer();
    tail.insert(tail.end(), footer.begin(), footer.end());
    StreamBytes::writeBytes(stream, tail);

    stream.Seek(static_cast<long long>(start + 16), SeekOriginBegin);
    StreamBytes::writeUInt(stream, length, 8);

    const uint64_t objectSize = HEADER_SIZE + length + padding + FOOTER_SIZE;
    stream.Seek(static_cast<long long>(start + objectSize), SeekOriginBegin);
    dataLength_ = length;
    return objectSize;
}

std::shared_ptr<std::istream> FileDataStoreObject2007::Read(std::shared_ptr<FileNodeChunkReference> block,
                                                            StreamOS& stream) {
    requireInFile(block, stream);
    const uint64_t start = block->GetPosition();
    const uint64_t size = block->GetSize();
    if (size < DATA_OFFSET + TRAILER_SIZE) {
        dataLength_ = 0;
        return fragment(stream, start, 0);
    }
    dataLength_ = size - DATA_OFFSET - TRAILER_SIZE;
    return fragment(stream, start + DATA_OFFSET, dataLength_);
}

std::shared_ptr<std::istream> FileDataStoreObjectReferenceFND::ReadFile(StreamOS& stream) {
    return FileDataStoreObject().Read(GetFndChunkRef(), stream);
}

void FileDataStoreObjectReferenceFND::WriteFile(std::istream& in, StreamOS& stream) {
    const long long position = stream.Position();
    std::shared_ptr<FileNodeChunkReference> block = stream.GetNextEmptyChunk();
    SetFndChunkRef(block);
    block->SetSize(FileDataStoreObject().Write(block, in, stream));
    stream.Seek(position, SeekOriginBegin);
}

}  // namespace Korvanth::MSONESTORE
