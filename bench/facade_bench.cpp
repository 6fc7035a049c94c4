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

bool readable(const fs::path& file) {
    try {
        MSONE::Facade facade(String(file.wstring()), nullptr);
        MSONESTORE::OneFileType type = MSONESTORE::OneFileTypeUnknown;
        facade.GetSectionInfo(&type, nullptr);
        return type == MSONESTORE::OneFileTypeSection && searchSection(file) > 0;
    } catch (const std::exception&) {
        return false;
    }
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
        if (!readable(file)) continue;
        const std::string name = fs::relative(file, root).generic_string();
        benchmark::RegisterBenchmark(("FacadeSearchText/" + name).c_str(), [file](benchmark::State& state) {
            size_t pages = 0;
            for (auto _ : state) pages = searchSection(file);
            state.counters["ns_per_page"] = benchmark::Counter(
                static_cast<double>(pages) * 1e-9,
                benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        })->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
