#pragma once
// Little-endian reads and writes of the revision-store structures on a
// Korvanth::Stream. Reads never take more than the stream holds: a stream
// that ends early gives a std::runtime_error, not a half-filled value.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Korvanth {
class Stream;
class UUID;
class UUIDex;
}  // namespace Korvanth

namespace Korvanth::MSONESTORE::StreamBytes {

// Throws std::runtime_error "Unexpected end of data" when fewer than `count`
// bytes can be read.
void readExact(Stream& stream, uint8_t* dst, size_t count);
std::vector<uint8_t> readVector(Stream& stream, size_t count);
uint8_t readU8(Stream& stream);
uint16_t readU16(Stream& stream);
uint32_t readU32(Stream& stream);
uint64_t readU64(Stream& stream);
// Zero-extended little-endian value of `width` bytes (0 to 8).
uint64_t readUInt(Stream& stream, unsigned width);
// The 16-byte stored form.
UUID readGuid(Stream& stream);
UUIDex readExGuid(Stream& stream);

void writeU8(Stream& stream, uint8_t value);
void writeBytes(Stream& stream, const uint8_t* src, size_t count);
void writeBytes(Stream& stream, const std::vector<uint8_t>& bytes);
// The low `width` bytes of `value`, little-endian.
void writeUInt(Stream& stream, uint64_t value, unsigned width);
void writeGuid(Stream& stream, const UUID& guid);
void writeExGuid(Stream& stream, const UUIDex& id);

// Bytes between the stream's position and its end (0 when beyond it).
uint64_t remaining(Stream& stream);

}  // namespace Korvanth::MSONESTORE::StreamBytes
