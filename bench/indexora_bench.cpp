// The search service's page call, in process, for every page of the fixture
// sections.
//
// IndexoraReadPage/<fixture>/<page number>: hand the section over as a
// descriptor and index one page (text, recognition of its pictures and ink,
// text of its attached files); reports milliseconds per page. A section that
// cannot be read without its keys is left out; a page whose call answers an
// error is reported as skipped with that error. Each page is read once per
// run, as recognition can take seconds; run with OMP_THREAD_LIMIT=1, as the
// service itself does, for figures that do not swing with the machine's load.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Indexora/PYSearchDaemonImpl.h"
#include "shared/MS/ONE/Utils/OneStoreFacade.h"
#include "shared/MS/ONE/Utils/SectionPageIndex.h"
#include "shared/MS/ONESTORE/FileStructure/Header.h"
#include "shared/utils/String.h"

namespace {

namespace fs = std::filesystem;
using namespace Korvanth;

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

std::vector<UUIDex> pagesOf(const fs::path& file) {
    std::vector<UUIDex> ids;
    try {
        MSONE::Facade facade(String(file.wstring()), nullptr);
        for (const auto& page : MSONE::pages(*facade.fileStream(MSONESTORE::FileReadModeAll)))
            ids.push_back(page.id);
    } catch (const std::exception&) {
        // A protected section does not list its pages without its keys.
    }
    return ids;
}

void readPage(benchmark::State& state, const fs::path& file, const UUIDex& page) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("cannot open the section");
        return;
    }
    Indexora::SearchRequest request;
    request.page = page;
    request.format = "ONENOTE";
    const Indexora::PYSearchDaemonImpl daemon;
    for (auto _ : state) {
        auto reply = daemon.readPage(fd, request);
        if (reply.error && !reply.data) {
            state.SkipWithError(reply.error->domain.c_str());
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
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
        const auto pages = pagesOf(file);
        for (size_t i = 0; i < pages.size(); ++i) {
            const UUIDex page = pages[i];
            benchmark::RegisterBenchmark(
                ("IndexoraReadPage/" + name + "/" + std::to_string(i)).c_str(),
                [file, page](benchmark::State& state) { readPage(state, file, page); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    return true;
}();

}  // namespace
