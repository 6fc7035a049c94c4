// Every input the fuzz target ever crashed on, and the smallest damaged
// stores of the corruption tests, are kept and read again here: the store
// reader must come back with a report, never with an exception.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "shared/MS/ONESTORE/Utils/StoreReader.h"

namespace fs = std::filesystem;

TEST(FuzzRegressions, ReadOrFailCleanly) {
    const fs::path folder = fs::path(PELLARY_ONESTORE_TEST_DIR) / "fuzz-regressions";
    ASSERT_TRUE(fs::is_directory(folder));
    size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        ++inputs;
        const auto bytes = TestSupport::readFile(entry.path());
        try {
            Korvanth::MSONESTORE::StoreReader().read(bytes.data(), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.path().filename() << ": " << e.what();
        }
    }
    EXPECT_GT(inputs, 0u) << "no kept inputs in " << folder;
}
