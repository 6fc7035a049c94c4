// Every input the fuzz target ever crashed on is kept and read again here:
// each must read or end in a std::runtime_error.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "support/StoreWalk.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, ReadOrFailCleanly) {
    const fs::path folder = fs::path(PELLARY_ONESTORE_TEST_DIR) / "fuzz-regressions";
    ASSERT_TRUE(fs::is_directory(folder));
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        const auto bytes = TestSupport::readFile(entry.path());
        try {
            TestSupport::walkBytes(bytes.data(), bytes.size());
        } catch (const std::runtime_error&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.path().filename() << ": " << e.what();
        }
    }
}
