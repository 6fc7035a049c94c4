// The search service's page call, in process, for every page of the fixture
// sections.
//
// IndexoraReadPage/<fixture>: hand the section over as a descriptor and index
// each of its pages in turn (text, recognition of its pictures and ink, text
// of its attached files); reports milliseconds for every page (page<n>_ms, in
// the section's page order), their mean (ms_per_page) and the pages whose
// call answered only an error. A section that cannot be read without its keys
// is skipped. Each page is read once per run, as recognition can take
// seconds; run with OMP_THREAD_LIMIT=1, as the service itself does, for
// figures that do not swing with the machine's load.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NativeSections.h"
#include "common/Indexora/PYSearchDaemonImpl.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/utils/String.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvanth;

// The section's pages, read when the benchmark runs: the store's readers
// are not ready while benchmarks are being registered.
std::vector<UUIDex> pagesOf(const fs::path& file) {
    MSONE::Facade facade(String(file.wstring()), nullptr);
    std::vector<UUIDex> ids;
    for (const auto& page : MSONE::pages(*facade.fileStream(MSONESTORE::FileReadModeAll)))
        ids.push_back(page.id);
    return ids;
}

void readPages(benchmark::State& state, const fs::path& file) {
    std::vector<UUIDex> pages;
    try {
        pages = pagesOf(file);
    } catch (const std::exception& e) {
        // A protected section does not list its pages without its keys.
        state.SkipWithError(e.what());
        return;
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open the section");
        return;
    }
    const Indexora::PYSearchDaemonImpl daemon;
    std::vector<double> seconds(pages.size(), 0);
    size_t failed = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < pages.size(); ++i) {
            Indexora::SearchRequest request;
            request.page = pages[i];
            request.format = "ONENOTE";
            const auto start = std::chrono::steady_clock::now();
            auto reply = daemon.readPage(fd, request);
            seconds[i] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (reply.error && !reply.data) ++failed;
            benchmark::DoNotOptimize(reply);
        }
    }
    ::close(fd);
    const double runs = static_cast<double>(state.iterations());
    double total = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        total += seconds[i];
        state.counters["page" + std::to_string(i) + "_ms"] = seconds[i] * 1e3 / runs;
    }
    state.counters["pages"] = static_cast<double>(pages.size());
    state.counters["ms_per_page"] =
        pages.empty() ? 0 : total * 1e3 / runs / static_cast<double>(pages.size());
    state.counters["failed_pages"] = static_cast<double>(failed) / runs;
}

const bool registered = [] {
    const fs::path root = fs::path(PELLARY_FIXTURES_DIR) / "onenote";
    if (!fs::is_directory(root)) return false;
    for (const auto& file : PellaryBench::nativeSections(root)) {
        const std::string name = fs::relative(file, root).generic_string();
        benchmark::RegisterBenchmark(("IndexoraReadPage/" + name).c_str(),
                                     [file](benchmark::State& state) { readPages(state, file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

}  // namespace
