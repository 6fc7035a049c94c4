#pragma once
// Helpers of the property tests: little-endian byte builders, a log hub that
// keeps the text of every record, and a small stand-in security context.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/Utils/ISecurityContext.h"
#include "shared/MS/utils/MemoryStream.h"
#include "shared/utils/LogHub.h"
#include "shared/utils/UUID.h"

namespace PropertyTest {

using Bytes = std::vector<unsigned char>;

// Concatenates byte runs: Bytes b = cat({u16(1), u32(word), ...}).
inline Bytes cat(std::initializer_list<Bytes> runs) {
    Bytes out;
    for (const Bytes& p : runs) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes u8(uint8_t v) {
    return {v};
}
inline Bytes u16(uint16_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}
inline Bytes u32(uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}
inline Bytes zeros(size_t n) {
    return Bytes(n, 0);
}
inline Bytes seq(size_t n, unsigned char first = 1) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(first + i);
    return out;
}

// A PropertyID word.
inline uint32_t word(uint32_t type, uint32_t id, bool boolValue = false) {
    return (boolValue ? 0x80000000u : 0u) | (type << 26) | id;
}

inline Korvanth::UUIDex exid(const char* guid, uint32_t n) {
    return Korvanth::UUIDex(Korvanth::UUID::Parse(guid), n);
}

inline Korvanth::MSUTILS::MemoryStream reading(const Bytes& bytes) {
    return Korvanth::MSUTILS::MemoryStream(bytes, Korvanth::FileOpenModeRead);
}

inline Bytes contents(Korvanth::MSUTILS::MemoryStream& stream) {
    Bytes out;
    stream.ToArray(out);
    return out;
}

// Installs itself as the log hub for its lifetime and keeps every record.
class LogCapture : public Korvanth::Log::Hub {
public:
    LogCapture() { Korvanth::Log::installHub(this); }
    ~LogCapture() override { Korvanth::Log::installHub(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void pass(const Korvanth::Log::Entry& entry) override { lines.push_back(entry.textUTF8()); }
    int levelRoot() const override { return 3; }
    std::optional<int> levelPack(std::string_view) const override { return std::nullopt; }
    std::optional<int> levelProj(std::string_view) const override { return std::nullopt; }
    bool enabled() const override { return true; }

    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> lines;
};

// Encrypts object data into the envelope the revision store expects (a
// 16-byte GUID, a padding count, the data, zero padding to 16 bytes) and
// scrambles it with a fixed byte, so that ciphertext differs from plain text.
class FakeSecurityContext : public Korvanth::MSONESTORE::ISecurityContext {
public:
    static constexpr unsigned char kScramble = 0x5A;

    std::shared_ptr<Korvanth::MSONESTORE::EncryptionData> GetEncryptionData() const override {
        return nullptr;
    }
    Korvanth::Buffer Decrypt(const Korvanth::Buffer& data) const override { return scramble(data); }
    Korvanth::Buffer Encrypt(const Korvanth::Buffer& data) const override {
        if (data.empty()) return Korvanth::Buffer();
        const uint16_t padding = static_cast<uint16_t>((16 - (data.size() + 18) % 16) % 16);
        Korvanth::Buffer envelope(16, '\x11');
        envelope.push_back(static_cast<char>(padding & 0xFF));
        envelope.push_back(static_cast<char>(padding >> 8));
        envelope += data;
        envelope += Korvanth::Buffer(padding, '\0');
        return scramble(envelope);
    }
    Korvanth::Buffer DecryptSegment(const Korvanth::Buffer& s, uint32_t,
                                    const Korvanth::Buffer*) const override {
        return scramble(s);
    }
    Korvanth::Buffer EncryptSegment(const Korvanth::Buffer& s, uint32_t,
                                    const Korvanth::Buffer*) const override {
        return scramble(s);
    }
    uint16_t GetBlockSize() const override { return 16; }
    bool TestPassword(const std::string&) override { return true; }
    bool VerifyPassword(const std::string&) const override { return true; }
    bool HasKey() const override { return true; }

    static Korvanth::Buffer scramble(const Korvanth::Buffer& in) {
        Korvanth::Buffer out(in);
        for (char& c : out) c = static_cast<char>(c ^ kScramble);
        return out;
    }
};

}  // namespace PropertyTest
