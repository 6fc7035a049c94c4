#!/usr/bin/env bash
# The CI gate. Sets up the machine, checks the formatting, builds everything
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test:
# one CTest entry per test binary, plus the replay of every kept fuzz input
# and fixture seed through the fuzz targets' entry points. Prints the time of
# each phase at the end (also when a phase fails).
#
# Exploratory fuzzing for new inputs is not part of the gate: scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PELLARY_TEST_BUILD_DIR:-build/test}
jobs=$(nproc 2>/dev/null || echo 2)

phases=()
phase_name=
phase_start=0
run_start=$(($(date +%s%N) / 1000000))
now_ms() { echo $(($(date +%s%N) / 1000000)); }
begin() {
  phase_name=$1
  phase_start=$(now_ms)
}
end() {
  local ms=$(($(now_ms) - phase_start))
  phases+=("$(printf '%-16s %6d.%d s' "$phase_name" $((ms / 1000)) $((ms % 1000 / 100)))")
  phase_name=
}
report() {
  local status=$?
  if [ -n "${phase_name:-}" ]; then end; phases[-1]+="  (failed)"; fi
  echo
  local ms=$(($(now_ms) - run_start))
  echo "Phase times ($jobs cores):"
  printf '  %s\n' "${phases[@]}"
  printf '  %-16s %6d.%d s\n' "total" $((ms / 1000)) $((ms % 1000 / 100))
  exit "$status"
}
trap report EXIT

begin "set-up"
bash scripts/setup.sh
end

# A formatting difference fails the run, but only at the end, after the tests
# have been run and reported.
begin "format check"
format_ok=1
bash scripts/format-check.sh || format_ok=0
end

begin "configure+build"
# Line tables are all a sanitizer report needs to name file and line; full
# debug information makes every object file about twice as large and the
# build a fifth slower, which counts on a two-core machine.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DPELLARY_SANITIZE=ON \
  -DPELLARY_BUILD_TESTS=ON \
  -DPELLARY_BUILD_BENCH=OFF \
  -DPELLARY_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$jobs"
end

begin "tests"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
end

if [ "$format_ok" -ne 1 ]; then
  echo "Formatting differs from .clang-format (see above): run clang-format -i on those files." >&2
  exit 1
fi
