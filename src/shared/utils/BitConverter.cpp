#include "shared/utils/BitConverter.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace Korvanth {
namespace {

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559, "float must be IEEE 754 binary32");

// Little-endian read of `size` bytes; the bounds check keeps a wrong index
// computed from file data from reading past the vector.
uint64_t readLE(const std::vector<unsigned char>* bytes, int index, size_t size) {
    if (bytes == nullptr || index < 0 || static_cast<size_t>(index) > bytes->size() ||
        bytes->size() - static_cast<size_t>(index) < size)
        throw std::out_of_range("BitConverter read past the end of the bytes");
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint64_t>((*bytes)[static_cast<size_t>(index) + i]) << (8 * i);
    return value;
}

void writeLE(std::vector<unsigned char>* out, uint64_t value, size_t size) {
    out->resize(size);
    for (size_t i = 0; i < size; ++i) (*out)[i] = static_cast<unsigned char>(value >> (8 * i));
}

Buffer bufferLE(uint64_t value, size_t size) {
    Buffer out(size, '\0');
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

}  // namespace

BitConverter::~BitConverter() = default;

uint64_t BitConverter::ToUInt64(const std::vector<unsigned char>* bytes, int index) {
    return readLE(bytes, index, 8);
}
uint32_t BitConverter::ToUInt32(const std::vector<unsigned char>* bytes, int index) {
    return static_cast<uint32_t>(readLE(bytes, index, 4));
}
uint16_t BitConverter::ToUInt16(const std::vector<unsigned char>* bytes, int index) {
    return static_cast<uint16_t>(readLE(bytes, index, 2));
}
float BitConverter::ToSingle(const std::vector<unsigned char>* bytes, int index) {
    return std::bit_cast<float>(static_cast<uint32_t>(readLE(bytes, index, 4)));
}

// Signed values are stored in two's complement; the conversion to uint64_t
// keeps exactly those bits in the low bytes.
void BitConverter::GetBytes(std::vector<unsigned char>* out, const long long& value) {
    writeLE(out, static_cast<uint64_t>(value), 8);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const unsigned long long& value) {
    writeLE(out, value, 8);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const int& value) {
    writeLE(out, static_cast<uint64_t>(value), 4);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const unsigned int& value) {
    writeLE(out, value, 4);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const short& value) {
    writeLE(out, static_cast<uint64_t>(value), 2);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const unsigned short& value) {
    writeLE(out, value, 2);
}
void BitConverter::GetBytes(std::vector<unsigned char>* out, const float& value) {
    writeLE(out, std::bit_cast<uint32_t>(value), 4);
}

Buffer BitConverter::GetBytes(const long long& value) {
    return bufferLE(static_cast<uint64_t>(value), 8);
}
Buffer BitConverter::GetBytes(const unsigned long long& value) {
    return bufferLE(value, 8);
}
Buffer BitConverter::GetBytes(const int& value) {
    return bufferLE(static_cast<uint64_t>(value), 4);
}
Buffer BitConverter::GetBytes(const unsigned int& value) {
    return bufferLE(value, 4);
}
Buffer BitConverter::GetBytes(const short& value) {
    return bufferLE(static_cast<uint64_t>(value), 2);
}
Buffer BitConverter::GetBytes(const unsigned short& value) {
    return bufferLE(value, 2);
}
Buffer BitConverter::GetBytes(const float& value) {
    return bufferLE(std::bit_cast<uint32_t>(value), 4);
}

}  // namespace Korvanth
