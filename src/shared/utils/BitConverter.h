#pragma once
// Korvanth::BitConverter: numbers to and from little-endian bytes, on every
// processor (the byte at the lowest index is the least significant).

#include <cstdint>
#include <vector>

#include "shared/utils/Buffer.h"

namespace Korvanth {

class BitConverter {
public:
    virtual ~BitConverter() = 0;

    // The value stored little-endian at `index`. Throws std::out_of_range
    // when `index` is negative or the value would run past the vector.
    static uint64_t ToUInt64(const std::vector<unsigned char>* bytes, int index);
    static uint32_t ToUInt32(const std::vector<unsigned char>* bytes, int index);
    static uint16_t ToUInt16(const std::vector<unsigned char>* bytes, int index);
    static float ToSingle(const std::vector<unsigned char>* bytes, int index);

    // `out` ends up holding exactly the value's little-endian bytes.
    static void GetBytes(std::vector<unsigned char>* out, const long long& value);
    static void GetBytes(std::vector<unsigned char>* out, const unsigned long long& value);
    static void GetBytes(std::vector<unsigned char>* out, const int& value);
    static void GetBytes(std::vector<unsigned char>* out, const unsigned int& value);
    static void GetBytes(std::vector<unsigned char>* out, const short& value);
    static void GetBytes(std::vector<unsigned char>* out, const unsigned short& value);
    static void GetBytes(std::vector<unsigned char>* out, const float& value);

    static Buffer GetBytes(const long long& value);
    static Buffer GetBytes(const unsigned long long& value);
    static Buffer GetBytes(const int& value);
    static Buffer GetBytes(const unsigned int& value);
    static Buffer GetBytes(const short& value);
    static Buffer GetBytes(const unsigned short& value);
    static Buffer GetBytes(const float& value);
};

}  // namespace Korvanth
