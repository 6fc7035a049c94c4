// Search text of whole sections through the file facade.
//
// FacadeSearchText/<fixture>: open the section, list its pages and extract
// every page's search objects; reports microseconds per section and
// nanoseconds per page. A section without pages, or one that cannot be read
// without its keys, is left out.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/utils/String.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvanth;

size_t searchSection(const fs::path& file) {
    MSONE::Facade facade(String(file.wstring()), nullptr);
    size_t pages = 0;
    for (const auto& page : MSONE::pages(*facade.fileStream(MSONESTORE::FileReadModeAll))) {
        auto found = facade.GetPageObjectsForSearch(page.id, nullptr);
        benchmark::DoNotOptimize(found);
        ++pages;
    }
    return pages;
}

// The native section header: the section file type in the first 16 bytes
// and the revision-store format GUID at offset 48.
bool isNativeSection(const fs::path& file) {
    static const unsigned char kType[] = {0xE4, 0x52, 0x5C, 0x7B, 0x8C, 0xD8, 0xA7, 0x4D,
                                          0xAE, 0xB1, 0x53, 0x78, 0xD0, 0x29, 0x96, 0xD3};
    static const unsigned char kFormat[] = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                            0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(file, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    return std::equal(std::begin(kType), std::end(kType), header) &&
           std::equal(std::begin(kFormat), std::end(kFormat), header + 48);
}

const bool registered = [] {
    const fs::path root = fs::path(PELLARY_FIXTURES_DIR) / "onenote";
    if (!fs::is_directory(root)) return false;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".one" &&
            entry.path().generic_string().find("/fuzzed/") == std::string::npos)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!isNativeSection(file)) continue;
        const std::string name = fs::relative(file, root).generic_string();
        benchmark::RegisterBenchmark(("FacadeSearchText/" + name).c_str(), [file](benchmark::State& state) {
            size_t pages = 0;
            try {
                for (auto _ : state) pages = searchSection(file);
            } catch (const std::exception& e) {
                // A protected section does not read without its keys.
                state.SkipWithError(e.what());
                return;
            }
            state.counters["ns_per_page"] = benchmark::Counter(
                static_cast<double>(pages) * 1e-9,
                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
