#!/usr/bin/env bash
# Lays out the C++ sources by .clang-format: every .cpp and .h under src, tests, bench, fuzz and
# tools, in place. With --check nothing is written: the files that would change are listed and the
# script fails when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--check]" >&2
  exit 2
fi
command -v clang-format >/dev/null || { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 2; }
mapfile -d '' files < <(find src tests bench fuzz tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 clang-format -i --style=file
  exit 0
fi
changed=0
for f in "${files[@]}"; do
  if ! clang-format --style=file "$f" | cmp -s - "$f"; then
    echo "$f"
    changed=1
  fi
done
exit "$changed"
