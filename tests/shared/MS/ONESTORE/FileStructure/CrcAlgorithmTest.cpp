#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/MS/ONESTORE/FileStructure/CrcAlgorithm.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"

using namespace Korvanth::MSONESTORE;

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct CrcCase {
    const char* name;
    bool toc;
    std::vector<uint8_t> input;
    uint32_t expected;
};

class CrcKnownValues : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcKnownValues, MatchesReference) {
    const CrcCase& c = GetParam();
    const ICrcAlgorithm* crc = c.toc ? CrcAlgFactory::getMsoCrc32Compute() : CrcAlgFactory::getCrc32C();
    EXPECT_EQ(crc->GenerateCrc(&c.input), c.expected);
}

// CRC32c values are those of zlib's crc32; the MsoCrc32Compute ones follow
// from its polynomial 0xAF by hand (a single 0x01 byte gives the polynomial,
// a single 0x80 gives it shifted left by seven).
INSTANTIATE_TEST_SUITE_P(
    Crc, CrcKnownValues,
    ::testing::Values(CrcCase{"crc32c_empty", false, {}, 0u},
                      CrcCase{"crc32c_check", false, bytesOf("123456789"), 0xCBF43926u},
                      CrcCase{"crc32c_log_entry", false, {0x10, 0, 0, 0, 3, 0, 0, 0}, 0x0B2C41ACu},
                      CrcCase{"mso_empty", true, {}, 0u}, CrcCase{"mso_one", true, {0x01}, 0xAFu},
                      CrcCase{"mso_one_zero", true, {0x01, 0x00}, 0xAF00u},
                      CrcCase{"mso_high_bit", true, {0x80}, 0x5780u}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Crc, ChainedPartsEqualWholeInput) {
    const auto a = bytesOf("revision ");
    const auto b = bytesOf("store");
    const auto ab = bytesOf("revision store");
    for (const ICrcAlgorithm* crc : {CrcAlgFactory::getCrc32C(), CrcAlgFactory::getMsoCrc32Compute()}) {
        const uint32_t partial = crc->GenerateCrcPart(&a, crc->InitialCrc(), false);
        EXPECT_EQ(crc->GenerateCrcPart(&b, partial, true), crc->GenerateCrc(&ab));
    }
}

// Bit-at-a-time forms of both checksums, independent of any table.
uint32_t bitwiseCrc32(const std::vector<uint8_t>& bytes) {
    uint32_t value = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        value ^= byte;
        for (int k = 0; k < 8; ++k) value = (value & 1u) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    }
    return ~value;
}

uint32_t bitwiseOffice(const std::vector<uint8_t>& bytes) {
    uint32_t value = 0;
    for (const uint8_t byte : bytes) {
        uint32_t v = ((value >> 24) ^ byte) << 24;
        for (int k = 0; k < 8; ++k) v = (v & 0x80000000u) ? (v << 1) ^ 0xAFu : v << 1;
        value = (value << 8) ^ (v & 0xFFFFu);
    }
    return value;
}

TEST(Crc, EveryLengthAndSplitMatchesBitwiseForm) {
    // Lengths around the multi-byte steps, split anywhere: the tail and the
    // hand-over between parts must give what one byte at a time gives.
    std::vector<uint8_t> all(41);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 37 + 11);
    const ICrcAlgorithm* crc32 = CrcAlgFactory::getCrc32C();
    const ICrcAlgorithm* office = CrcAlgFactory::getMsoCrc32Compute();
    for (size_t length = 0; length <= all.size(); ++length) {
        const std::vector<uint8_t> input(all.begin(), all.begin() + static_cast<long>(length));
        EXPECT_EQ(crc32->GenerateCrc(&input), bitwiseCrc32(input)) << length;
        EXPECT_EQ(office->GenerateCrc(&input), bitwiseOffice(input)) << length;
        for (size_t split = 1; split < length; split += 3) {
            uint32_t running = crc32->GenerateCrcPart(input.data(), split, crc32->InitialCrc(), false);
            EXPECT_EQ(crc32->GenerateCrcPart(input.data() + split, length - split, running, true),
                      bitwiseCrc32(input))
                << length << "/" << split;
            running = office->GenerateCrcPart(input.data(), split, office->InitialCrc(), false);
            EXPECT_EQ(office->GenerateCrcPart(input.data() + split, length - split, running, true),
                      bitwiseOffice(input))
                << length << "/" << split;
        }
    }
}

// Prefixes after which the running value is exactly 0. For CRC32c four
// bytes equal to the running value (little-endian) cancel it, so "FF FF FF
// FF" from the start, or any text followed by its running value; for the
// Office checksum, whose table entries are 16 bits wide, five bytes found
// by solving for a zero value. A checksum fed in pieces must carry such a
// value on and not start again from it.
struct ZeroRunningCase {
    const char* name;
    bool toc;
    std::vector<uint8_t> prefix;
};

TEST(Crc, RunningValueOfZeroCarriesOn) {
    const ZeroRunningCase cases[] = {
        {"crc32c_ones", false, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"crc32c_text", false, {'r', 'e', 'v', 'i', 's', 'i', 'o', 'n', ' ', 0x34, 0xDD, 0x2C, 0x84}},
        {"mso_five", true, {0x13, 0x00, 0x00, 0x0B, 0x01}},
    };
    const std::vector<uint8_t> suffix = bytesOf("store");
    for (const ZeroRunningCase& c : cases) {
        const ICrcAlgorithm* crc = c.toc ? CrcAlgFactory::getMsoCrc32Compute() : CrcAlgFactory::getCrc32C();
        std::vector<uint8_t> whole = c.prefix;
        whole.insert(whole.end(), suffix.begin(), suffix.end());
        const uint32_t expected = c.toc ? bitwiseOffice(whole) : bitwiseCrc32(whole);
        ASSERT_EQ(crc->GenerateCrc(&whole), expected) << c.name;

        const uint32_t running = crc->GenerateCrcPart(&c.prefix, crc->InitialCrc(), false);
        ASSERT_EQ(running, 0u) << c.name;
        EXPECT_EQ(crc->GenerateCrcPart(&suffix, running, true), expected) << c.name;
    }
    // The text case as zlib's crc32 gives it.
    EXPECT_EQ(bitwiseCrc32({'r', 'e', 'v', 'i', 's', 'i', 'o', 'n', ' ', 0x34, 0xDD, 0x2C, 0x84, 's', 't',
                            'o', 'r', 'e'}),
              3330953365u);
}

TEST(Crc, FactoryChoosesByFileTypeAndVersion) {
    // OneNote 2007 sections check their logs as tables of contents do.
    EXPECT_EQ(CrcAlgFactory::GetAlg(OneFileTypeSection, FileVersion2007),
              CrcAlgFactory::getMsoCrc32Compute());
    EXPECT_EQ(CrcAlgFactory::GetAlg(OneFileTypeSection, FileVersion2010), CrcAlgFactory::getCrc32C());
    EXPECT_EQ(CrcAlgFactory::GetAlg(OneFileTypeToc, FileVersionUnknown), CrcAlgFactory::getMsoCrc32Compute());
    EXPECT_EQ(CrcAlgFactory::GetAlg(OneFileTypeFSSHTTP, FileVersion2010), nullptr);
    EXPECT_EQ(CrcAlgFactory::GetAlg(OneFileTypeUnknown, FileVersion2010), nullptr);
}

}  // namespace
