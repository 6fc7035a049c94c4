#!/usr/bin/env bash
# Checks that every C++ file of the tree (src, tests, bench, fuzz) is laid out
# as .clang-format says, without changing any file. Lists the files that
# differ and fails; `clang-format -i FILE...` fixes them.
#
#   scripts/format-check.sh [-v]     (-v: show every difference)
set -euo pipefail
cd "$(dirname "$0")/.."

verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; fi

mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
  echo "format check: no C++ files found" >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc 2>/dev/null || echo 2)" \
     clang-format --style=file --dry-run --Werror 2>"$log"; then
  echo "format check: ${#files[@]} files laid out as .clang-format says"
  exit 0
fi

mapfile -t differing < <(grep -oE '^[^: ]+\.(h|cpp):[0-9]+:[0-9]+: error' "$log" | cut -d: -f1 | sort -u)
if [ "$verbose" -eq 1 ]; then cat "$log" >&2; fi
if [ "${#differing[@]}" -eq 0 ]; then
  cat "$log" >&2
  echo "format check: clang-format failed" >&2
  exit 1
fi
echo "format check: ${#differing[@]} of ${#files[@]} files differ from .clang-format:" >&2
printf '  %s\n' "${differing[@]}" >&2
exit 1
