// Opening each native revision-store fixture and reading every object of each
// object space's current revision: bytes of file per second and nanoseconds
// per object read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/MS/ONESTORE/Utils/StoreReader.h"
#include "shared/utils/String.h"

namespace fs = std::filesystem;
using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

void readStore(benchmark::State& state, const fs::path& path) {
    const auto size = static_cast<int64_t>(fs::file_size(path));
    size_t objects = 0;
    for (auto _ : state) {
        const auto contents = StoreReader().read(String(path.wstring()));
        if (!contents.intact()) {
            state.SkipWithError(contents.failures.front().message.c_str());
            break;
        }
        objects = 0;
        for (const auto& space : contents.spaces) objects += space.objects.size();
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(state.iterations() * size);
    // Objects per iteration scaled by 1e-9, as an inverted rate: nanoseconds
    // per object.
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(objects) / 1e9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["objects"] = static_cast<double>(objects);
}

// A native revision store carries the OneNote file format GUID at offset 48
// ({109ADD3F-911B-49F5-A5D0-1791EDC8AED8} in its stored byte order); the
// FSSHTTP-packaged files carry another one. Registration runs before main, so
// it looks at the bytes instead of calling into the library.
bool isNativeStore(const fs::path& path) {
    static const unsigned char kFormat[16] = {0x3F, 0xDD, 0x9A, 0x10, 0x1B, 0x91, 0xF5, 0x49,
                                              0xA5, 0xD0, 0x17, 0x91, 0xED, 0xC8, 0xAE, 0xD8};
    std::ifstream in(path, std::ios::binary);
    unsigned char header[64] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    return std::equal(std::begin(kFormat), std::end(kFormat), header + 48);
}

// One benchmark per native store fixture; the damaged ones are left out.
const bool registered = [] {
    const fs::path root = fs::path(PELLARY_FIXTURES_DIR) / "onenote";
    if (!fs::is_directory(root)) return false;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".one" || extension == ".onetoc2"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (!isNativeStore(file) || file.generic_string().find("/fuzzed/") != std::string::npos) continue;
        const std::string name = "OneStore/" + fs::relative(file, root).generic_string();
        benchmark::RegisterBenchmark(name.c_str(), [file](benchmark::State& state) {
            readStore(state, file);
        })->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
