#!/usr/bin/env bash
# Sets up the machine and builds the whole project (libraries, programs and
# benchmarks). No program is delivered yet: the first one, the search-content
# service, will be started from here once it exists.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${PELLARY_BUILD_DIR:-build/release}
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DPELLARY_BUILD_TESTS=OFF \
  -DPELLARY_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

echo "Built everything in $build. There is no program to start yet: the search-content service comes later."
