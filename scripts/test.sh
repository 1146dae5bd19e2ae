#!/usr/bin/env bash
# Builds Kelvoran with its tests, tools and benchmarks and runs every test with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones in other folders (CI clones afresh each time).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh test
build=${KELVORAN_TEST_BUILD_DIR:-build-tests}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORAN_BUILD_BENCH=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j2 "$@"
