// Cost of engine log statements: a statement its project's level excludes
// must cost next to nothing, since detail logging sits in hot reader loops.

#include <benchmark/benchmark.h>

#include <optional>

#include "shared/utils/LogHub.h"

namespace {

using namespace Korvanth;

class QuietHub : public Log::Hub {
public:
    void pass(const Log::Entry& entry) override { benchmark::DoNotOptimize(entry.text()); }
    int levelRoot() const override { return 1; }
    std::optional<int> levelPack(std::string_view) const override { return std::nullopt; }
    std::optional<int> levelProj(std::string_view name) const override {
        return name == "re_vivuzodo" ? std::optional<int>(1) : std::nullopt;
    }
    bool enabled() const override { return false; }
};

void BM_LogStatementSkipped(benchmark::State& state) {
    QuietHub hub;
    Log::installHub(&hub);
    for (auto _ : state) KLOG("re_vivuzodo_zid", 3) << "node " << 42 << " at " << 1234.5 << EndL;
    Log::installHub(nullptr);
}
BENCHMARK(BM_LogStatementSkipped);

void BM_LogStatementFormatted(benchmark::State& state) {
    QuietHub hub;
    Log::installHub(&hub);
    for (auto _ : state) KLOG("di_vav_uvu", 3) << "node " << 42 << " at " << 1234.5 << EndL;
    Log::installHub(nullptr);
}
BENCHMARK(BM_LogStatementFormatted);

}  // namespace
