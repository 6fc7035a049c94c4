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

#include "NativeSections.h"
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

const bool registered = [] {
    const fs::path root = fs::path(PELLARY_FIXTURES_DIR) / "onenote";
    if (!fs::is_directory(root)) return false;
    for (const auto& file : PellaryBench::nativeSections(root)) {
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
