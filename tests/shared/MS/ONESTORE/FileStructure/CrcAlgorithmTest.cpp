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
        const uint32_t partial = crc->GenerateCrcPart(&a, 0, false);
        EXPECT_EQ(crc->GenerateCrcPart(&b, partial, true), crc->GenerateCrc(&ab));
    }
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
