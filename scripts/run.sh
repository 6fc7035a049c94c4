#!/usr/bin/env bash
# Sets up the machine and builds the whole project (libraries, programs and
# benchmarks), then starts the search-content service, the one program so
# far, in the foreground (Ctrl-C or SIGTERM stops it).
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

echo "Built everything in $build. Starting the search-content service; send it a page with"
echo "  $build/src/common/Indexora/indexora-client SECTION.one \"PAGE-GUID, N\""
socket_args=()
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  socket_args=(--socket "${TMPDIR:-/tmp}/pellary-indexora-$(id -u).sock")
fi
exec "$build/src/common/Indexora/indexora" "${socket_args[@]}"
