#include <gtest/gtest.h>

#include <vector>

#include "platform/Cipher.h"

namespace Platform {
namespace {

// The block cipher's answers to bad calls; the engine's ciphers turn every
// one of them into an exception.
TEST(CipherTest, StatusOfBadCalls) {
    const std::vector<unsigned char> key(32, 1), iv(16, 2), data(48, 3);
    std::vector<unsigned char> out(64);
    struct Case {
        const char* name;
        size_t keyLength;
        size_t length;
        size_t capacity;
        CipherStatus status;
    };
    const Case cases[] = {
        {"AES-128", 16, 48, 64, CipherStatus::Success},
        {"AES-256", 32, 48, 48, CipherStatus::Success},
        {"empty input", 32, 0, 0, CipherStatus::Success},
        {"key of 20 bytes", 20, 48, 64, CipherStatus::ParamError},
        {"partial block", 16, 47, 64, CipherStatus::AlignmentError},
        {"output too small", 16, 48, 32, CipherStatus::BufferTooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t written = 99;
        EXPECT_EQ(aesCbcNoPadding(CipherOperation::Encrypt, key.data(), c.keyLength, iv.data(), data.data(),
                                  c.length, out.data(), c.capacity, written),
                  c.status);
        EXPECT_EQ(written, c.status == CipherStatus::Success ? c.length : 0u);
    }
}

}  // namespace
}  // namespace Platform
