#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes the revision-store reader briefly and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${PELLARY_TEST_BUILD_DIR:-build/test}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLARY_SANITIZE=ON \
  -DPELLARY_BUILD_TESTS=ON \
  -DPELLARY_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# A short, bounded fuzzing run of the revision-store reader (its own clang
# build), which also replays every input that ever crashed it. It runs before
# the unit tests so that their summary closes the output.
bash scripts/fuzz.sh "${PELLARY_FUZZ_SECONDS:-30}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
