#include "shared/MS/ONESTORE/FileNodeList/StreamBytes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "shared/MS/ONESTORE/FileNodeList/ByteCursor.h"
#include "shared/utils/Buffer.h"
#include "shared/utils/Stream.h"
#include "shared/utils/UUID.h"

namespace Korvanth::MSONESTORE::StreamBytes {

namespace {

constexpr const char* END_OF_DATA = "Unexpected end of data";

}  // namespace

void readExact(Stream& stream, uint8_t* dst, size_t count) {
    if (count == 0) return;
    // A store in memory gives its bytes where they lie.
    if (InPlaceBytes* bytes = stream.inPlace()) {
        ByteCursor(*bytes).read(dst, count, END_OF_DATA);
        return;
    }
    // Fixed-width fields go through a small reused vector; the stream's Read
    // reports how much it delivered, which ReadBytes does not.
    thread_local std::vector<unsigned char> scratch;
    size_t done = 0;
    while (done < count) {
        const size_t chunk = std::min<size_t>(count - done, 1u << 20);
        if (scratch.size() < chunk) scratch.resize(chunk);
        const int got = stream.Read(scratch, 0, static_cast<int>(chunk));
        if (got <= 0 || static_cast<size_t>(got) > chunk) throw std::runtime_error(END_OF_DATA);
        std::memcpy(dst + done, scratch.data(), static_cast<size_t>(got));
        done += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < chunk) throw std::runtime_error(END_OF_DATA);
    }
}

std::vector<uint8_t> readVector(Stream& stream, size_t count) {
    std::vector<uint8_t> out(count);
    readExact(stream, out.data(), count);
    return out;
}

uint64_t readUInt(Stream& stream, unsigned width) {
    uint8_t bytes[8] = {};
    if (width > 8) width = 8;
    if (width == 4)
        if (InPlaceBytes* in = stream.inPlace()) return loadU32(ByteCursor(*in).take(4, END_OF_DATA));
    readExact(stream, bytes, width);
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

uint8_t readU8(Stream& stream) {
    return static_cast<uint8_t>(readUInt(stream, 1));
}
uint16_t readU16(Stream& stream) {
    return static_cast<uint16_t>(readUInt(stream, 2));
}
uint32_t readU32(Stream& stream) {
    return static_cast<uint32_t>(readUInt(stream, 4));
}
uint64_t readU64(Stream& stream) {
    return readUInt(stream, 8);
}

UUID readGuid(Stream& stream) {
    if (InPlaceBytes* in = stream.inPlace()) return UUID::FromStored(ByteCursor(*in).take(16, END_OF_DATA));
    uint8_t bytes[16];
    readExact(stream, bytes, 16);
    return UUID::FromStored(bytes);
}

UUIDex readExGuid(Stream& stream) {
    const UUID guid = readGuid(stream);
    return UUIDex(guid, readU32(stream));
}

void writeBytes(Stream& stream, const uint8_t* src, size_t count) {
    if (count == 0) return;
    const std::vector<unsigned char> bytes(src, src + count);
    stream.Write(&bytes, 0, static_cast<int>(count));
}

void writeBytes(Stream& stream, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    stream.Write(&bytes, 0, static_cast<int>(bytes.size()));
}

void writeU8(Stream& stream, uint8_t value) {
    stream.WriteByte(value);
}

void writeUInt(Stream& stream, uint64_t value, unsigned width) {
    uint8_t bytes[8];
    if (width > 8) width = 8;
    for (unsigned i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    writeBytes(stream, bytes, width);
}

void writeGuid(Stream& stream, const UUID& guid) {
    const Buffer stored = guid.toBuffer();
    writeBytes(stream, stored.bytes(), stored.size());
}

void writeExGuid(Stream& stream, const UUIDex& id) {
    writeGuid(stream, id.ID());
    writeUInt(stream, id.N(), 4);
}

uint64_t remaining(Stream& stream) {
    const long long position = stream.Position();
    const long long length = stream.Length();
    if (position < 0 || length <= position) return 0;
    return static_cast<uint64_t>(length - position);
}

}  // namespace Korvanth::MSONESTORE::StreamBytes
