#pragma once
// Internal to the property readers: one pass over a stored property set.
// The stream's end is measured once and the position tracked here, so every
// length and count read from the file is held against the bytes that remain
// without asking the stream again for each field.

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/utils/Stream.h"

namespace Korvanth::MSONESTORE {

class ObjectSpaceObjectStreamReader;

struct PropertyReadContext {
    // Starts at the stream's position; reading may use every byte up to the
    // stream's end. Throws std::runtime_error when the stream has no valid
    // position.
    explicit PropertyReadContext(Stream& stream);
    PropertyReadContext(Stream& stream, ObjectSpaceObjectStreamReader& oids,
                        ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds);
    // Reads bytes held in memory from their position on, moving that
    // position; no stream is involved.
    PropertyReadContext(InPlaceBytes& bytes, ObjectSpaceObjectStreamReader& oids,
                        ObjectSpaceObjectStreamReader& osids, ObjectSpaceObjectStreamReader& contextIds);

    uint64_t remaining() const { return static_cast<uint64_t>(end - pos); }
    // Throws std::runtime_error "Property data runs past the end of the stream"
    // unless n bytes remain.
    void need(uint64_t n) const {
        if (n > remaining()) pastEnd();
    }

    // Bytes in memory are decoded here, where the call lies; a stream goes
    // through the out-of-line readers.
    uint8_t readU8() { return in && remaining() >= 1 ? *takeInPlace(1) : readU8Slow(); }
    uint16_t readU16() {
        if (in && remaining() >= 2) {
            const unsigned char* p = takeInPlace(2);
            return static_cast<uint16_t>(p[0] | p[1] << 8);
        }
        return readU16Slow();
    }
    uint32_t readU32() {
        if (in && remaining() >= 4) {
            const unsigned char* p = takeInPlace(4);
            return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        }
        return readU32Slow();
    }
    // Replaces out's content with the next n bytes.
    void readBytes(std::vector<unsigned char>& out, uint32_t n);
    // The next n bytes, where they lie when the stream holds its bytes in
    // memory, else read into a buffer of the context's own; valid until the
    // next read through the context.
    const unsigned char* view(uint32_t n) { return in && n <= remaining() ? takeInPlace(n) : viewSlow(n); }
    // Moves over n bytes without keeping them.
    void skip(uint32_t n);

    // Scope of one nested set or array; throws std::runtime_error "Property
    // sets nest too deeply" past the nesting limit.
    class Nesting {
    public:
        explicit Nesting(PropertyReadContext& ctx);
        ~Nesting() { --ctx_.depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        PropertyReadContext& ctx_;
    };

    // Null when reading bytes in memory without a stream.
    Stream* stream = nullptr;
    // The stream's bytes when it holds them in memory: fields are then
    // decoded where they lie, and the stream's position moves with `pos`.
    InPlaceBytes* in = nullptr;
    int64_t pos = 0;
    int64_t end = 0;
    uint32_t depth = 0;
    // Where the values of the set being read go (null: each value on its
    // own). A set's values are made side by side in one block, which lives
    // as long as any property still holds one of them.
    struct ValueSlots;
    ValueSlots* slots = nullptr;
    // Room for n data bytes in the block of the set being read, or null when
    // it has none: the bytes then go into a vector of the value's own.
    unsigned char* takeBytes(uint32_t n);
    // Null while sizing: no identifiers are taken then.
    ObjectSpaceObjectStreamReader* oids = nullptr;
    ObjectSpaceObjectStreamReader* osids = nullptr;
    ObjectSpaceObjectStreamReader* contextIds = nullptr;

private:
    [[noreturn]] static void pastEnd();
    // The next n bytes in memory, n already held against what remains.
    const unsigned char* takeInPlace(uint32_t n) {
        if (!in->readable(static_cast<size_t>(pos), n)) pastEnd();
        const unsigned char* at = in->data + pos;
        pos += n;
        in->position = static_cast<size_t>(pos);
        return at;
    }
    uint8_t readU8Slow();
    uint16_t readU16Slow();
    uint32_t readU32Slow();
    const unsigned char* viewSlow(uint32_t n);
    void readExact(std::vector<unsigned char>& out, uint32_t n);
    // The next n bytes in place (n already checked against what remains).
    const unsigned char* take(uint32_t n);
    std::vector<unsigned char> scratch_;
};

}  // namespace Korvanth::MSONESTORE

namespace Korvanth::MSONESTORE {

class PrtFourBytesOfLengthFollowedByData;

// The data size rule of a prtFourBytesOfLengthFollowedByData over a read
// context; the value's valueNumber selects the computed sizes.
void prt_four_bytes_read(PropertyReadContext& ctx, PrtFourBytesOfLengthFollowedByData& value);
// Moves over a stored prtFourBytesOfLengthFollowedByData; returns its whole
// size, length field included.
uint32_t prt_four_bytes_read_size(PropertyReadContext& ctx, uint32_t valueNumber);

}  // namespace Korvanth::MSONESTORE
