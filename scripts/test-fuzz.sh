#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ with clang (only the targets, each with the parser sources
# it covers) and runs each for a few seconds on a copy of its seed corpus, so that none stops
# building or trips on its own seeds unnoticed. A crash, a leak, a hang or a failed check fails
# the run; its input is kept in build-fuzz/crashes/. The seeds in the repository never change.
# KELVORAN_FUZZ_SECONDS: the running time of all targets together (60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones in other folders (CI clones afresh each time).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh test
build=${KELVORAN_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVORAN_FUZZ=ON -DKELVORAN_CORE_ONLY=ON -DKELVORAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets

# One target per folder of fuzz/, named by its add_executable(), with its seeds in corpus/.
dirs=()
for cmakelists in fuzz/*/CMakeLists.txt; do
  dirs+=("$(dirname "$cmakelists")")
done
budget=${KELVORAN_FUZZ_SECONDS:-60}
# libFuzzer counts its time from its start (seeds read included) and ends the input it is on.
seconds=$((budget / ${#dirs[@]} - 1))
[ "$seconds" -ge 1 ] || seconds=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
crashes=$PWD/$build/crashes
mkdir -p "$crashes"
failed=0
for dir in "${dirs[@]}"; do
  target=$(sed -n 's/^add_executable(\([A-Za-z0-9_]*\).*/\1/p' "$dir/CMakeLists.txt" | head -1)
  binary=$build/$dir/$target
  if [ ! -d "$dir/corpus" ] || [ ! -x "$binary" ]; then
    echo "$target: no seed corpus in $dir/corpus or no binary $binary" >&2
    failed=1
    continue
  fi
  corpus=$work/$target
  cp -r "$dir/corpus" "$corpus"
  options=(-max_total_time="$seconds" -timeout=60 -print_final_stats=1 -artifact_prefix="$crashes/$target-")
  for dict in "$dir"/*.dict; do
    [ -e "$dict" ] && options+=(-dict="$dict")
  done
  log=$work/$target.log
  if "$binary" "${options[@]}" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} inputs in ${seconds} s, no fault"
  else
    echo "$target: FAILED (input kept in $crashes/)" >&2
    tail -60 "$log" >&2
    failed=1
  fi
done
exit "$failed"
