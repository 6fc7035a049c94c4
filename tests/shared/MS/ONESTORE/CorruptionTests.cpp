// Damaged copies of real stores (cut short, bytes flipped) and files that are
// no revision store at all must read, with the damage in the store reader's
// report; never a crash, a hang, an exception out of the reader or an
// unbounded allocation (the sanitizer options of this binary cap
// allocations).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"

namespace {

// Small stores of each layout: 2010 sections, a protected section, a
// version-1 section and tables of contents.
const char* const kSeeds[] = {
    "onenote/apache-tika/testOneNote2016.one",
    "onenote/apache-tika/testOneNoteNonAscii.one",
    "onenote/interop-testsuites/Resources/Encryption.one",
    "onenote/aspose-note-net/Loading-and-Saving/OneNote2007.one",
    "onenote/interop-testsuites/Resources/Testing.onetoc2",
    "onenote/onenote.rs/non-legacy/Open Notebook.onetoc2",
};

// Per seed: cuts and mutated copies; about 300 cases in all.
constexpr int kCuts = 20;
constexpr int kMutations = 30;

using Korvanth::MSONESTORE::StoreFailureScope;
using Korvanth::MSONESTORE::StoreReader;

// Reads the bytes; returns an empty text when that ended cleanly, else what
// went wrong.
std::string readDamaged(const std::vector<unsigned char>& bytes) {
    try {
        StoreReader().read(bytes.data(), bytes.size());
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    } catch (...) {
        return "unexpected non-standard exception";
    }
    return {};
}

class DamagedStore : public ::testing::TestWithParam<const char*> {
protected:
    std::vector<unsigned char> original() const {
        return TestSupport::readFile(TestSupport::fixture(GetParam()));
    }
};

TEST_P(DamagedStore, CutShort) {
    const auto bytes = original();
    ASSERT_GT(bytes.size(), 1024u);
    // Cuts inside the header, right after it, and spread over the rest, with
    // the last few bytes of the file among them.
    std::vector<size_t> cuts = {0, 1, 16, 512, 1023, 1024, 1025, bytes.size() - 1, bytes.size() - 8};
    for (int i = 1; static_cast<int>(cuts.size()) < kCuts; ++i)
        cuts.push_back(1024 + (bytes.size() - 1024) * i / kCuts);
    for (size_t cut : cuts) {
        std::vector<unsigned char> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(readDamaged(damaged), "") << GetParam() << " cut at " << cut;
    }
}

TEST_P(DamagedStore, BytesFlipped) {
    const auto bytes = original();
    std::mt19937 random(std::hash<std::string>{}(GetParam()) & 0xFFFFFFFF);
    for (int i = 0; i < kMutations; ++i) {
        auto damaged = bytes;
        // Mostly past the header, where the lists, nodes and property sets
        // are; now and then inside it too.
        const size_t from = (i % 5 == 0) ? 0 : 1024;
        std::uniform_int_distribution<size_t> position(from, bytes.size() - 1);
        std::uniform_int_distribution<int> value(0, 255);
        const int flips = 1 + i % 4;
        std::string where;
        for (int f = 0; f < flips; ++f) {
            const size_t at = position(random);
            // Every other case writes values that often mean "large": 0xFF or
            // a high bit, which stresses length and count checks.
            damaged[at] =
                (i % 2) ? static_cast<unsigned char>(0xFF) : static_cast<unsigned char>(value(random));
            where += " " + std::to_string(at);
        }
        EXPECT_EQ(readDamaged(damaged), "") << GetParam() << " mutation " << i << " at" << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedStore, ::testing::ValuesIn(kSeeds),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(NotAStore, IsRefused) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> random(4096);
    std::mt19937 generator(7);
    for (auto& b : random) b = static_cast<unsigned char>(generator());
    std::vector<unsigned char> text(3000, 'a');
    std::vector<unsigned char> zeros(2048, 0);
    auto cabinet = TestSupport::readFile(TestSupport::fixture("onenote/strelka/test.onepkg"));
    const Case cases[] = {{"random bytes", random}, {"text", text}, {"zeros", zeros}, {"cabinet", cabinet}};
    for (const auto& c : cases) {
        const auto contents = StoreReader().read(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(contents.failures.size(), 1u) << c.name;
        EXPECT_EQ(contents.failures[0].scope, StoreFailureScope::File) << c.name;
        EXPECT_TRUE(contents.spaces.empty()) << c.name;
    }
}

}  // namespace
