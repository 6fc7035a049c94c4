// Protected sections: one password test at the spin count OneNote writes
// (the wait a user sees when unlocking a section), and object data through
// the cipher in bytes per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "shared/MS/ONESTORE/Utils/SecurityContext.h"

using namespace Korvanth;
using namespace Korvanth::MSONESTORE;

namespace {

void passwordTest(benchmark::State& state) {
    auto context = SecurityContext::Generate("password");
    for (auto _ : state) benchmark::DoNotOptimize(context->TestPassword("password"));
}
BENCHMARK(passwordTest)->Unit(benchmark::kMillisecond);

void objectDataRoundTrip(benchmark::State& state) {
    auto context = SecurityContext::Generate("password");
    context->TestPassword("password");
    const Buffer data(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) benchmark::DoNotOptimize(context->Decrypt(context->Encrypt(data)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(objectDataRoundTrip)->Arg(256)->Arg(64 * 1024);

}  // namespace
