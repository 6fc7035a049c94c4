// The page dump of every native fixture against its checked-in text: pages in
// order with level and title, then their paragraphs in document order.
// Setting PELLARY_WRITE_GOLDEN=1 writes the texts instead of comparing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../support/OneDump.h"
#include "StoreFixtures.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class OneDumpGolden : public ::testing::TestWithParam<fs::path> {};

TEST_P(OneDumpGolden, MatchesTheCheckedInDump) {
    std::ostringstream dump;
    ASSERT_TRUE(OMTest::dumpFile(Korvanth::String(GetParam().wstring()), dump));
    const fs::path golden =
        fs::path(PELLARY_ONE_GOLDEN_DIR) / (TestSupport::fixtureTestName(GetParam()) + ".txt");
    if (const char* write = std::getenv("PELLARY_WRITE_GOLDEN"); write && std::string(write) == "1") {
        std::ofstream(golden, std::ios::binary) << dump.str();
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden dump " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(dump.str(), expected.str());
}

INSTANTIATE_TEST_SUITE_P(Native, OneDumpGolden, ::testing::ValuesIn(TestSupport::nativeStores()),
                         TestSupport::FixtureTestName());

}  // namespace
