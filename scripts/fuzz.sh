#!/usr/bin/env bash
# Builds the revision-store fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in its own build folder, replays every kept
# regression input, then fuzzes for a bounded time seeded from the fixtures.
#
#   scripts/fuzz.sh [seconds]      (default 60)
#
# New crashing inputs are written to the artifact folder
# ($PELLARY_FUZZ_DIR/artifacts); copy each into
# tests/shared/MS/ONESTORE/fuzz-regressions to keep it as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${PELLARY_FUZZ_BUILD_DIR:-build/fuzz}
work=${PELLARY_FUZZ_DIR:-$build/run}
fixtures=${PELLARY_FIXTURES_DIR:-$(cd .. && pwd)/shared/fixtures}
regressions=tests/shared/MS/ONESTORE/fuzz-regressions
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLARY_BUILD_FUZZ=ON \
  -DPELLARY_BUILD_TESTS=OFF \
  -DPELLARY_BUILD_BENCH=OFF \
  -DPELLARY_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target onestore_fuzz

fuzzer="$build/fuzz/onestore_fuzz"
corpus="$work/corpus"
artifacts="$work/artifacts"
mkdir -p "$corpus" "$artifacts"

# Seeds: every revision-store fixture (the packaged ones and the fuzzed ones
# included: they reach the early refusals and the damaged paths).
if [ -d "$fixtures/onenote" ]; then
  i=0
  while IFS= read -r -d '' file; do
    cp "$file" "$corpus/seed-$i"
    i=$((i + 1))
  done < <(find "$fixtures/onenote" -type f \( -name '*.one' -o -name '*.onetoc2' \) -print0 | sort -z)
fi

# Inputs may grow to the largest seed, so that mutations reach every part of
# the larger fixtures and not only their first bytes; never below 128 KiB.
max_len=131072
for seed in "$corpus"/*; do
  [ -f "$seed" ] || continue
  size=$(stat -c %s "$seed")
  if [ "$size" -gt "$max_len" ]; then max_len=$size; fi
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:max_allocation_size_mb=1024:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Every input that ever failed must still pass.
mapfile -t kept < <(find "$regressions" -type f ! -name '*.md' | sort)
if [ "${#kept[@]}" -gt 0 ]; then
  echo "Replaying ${#kept[@]} kept regression input(s)"
  "$fuzzer" -rss_limit_mb=2048 "${kept[@]}"
fi

echo "Fuzzing for ${seconds} s"
"$fuzzer" "$corpus" \
  -max_total_time="$seconds" \
  -timeout=10 \
  -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 \
  -max_len="$max_len" \
  -artifact_prefix="$artifacts/" \
  -print_final_stats=1
