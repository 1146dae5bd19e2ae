#!/usr/bin/env bash
# Builds the core library and its tests with AddressSanitizer (with LeakSanitizer) and UBSan and
# runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones in other folders (CI clones afresh each time).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh test
build=${KELVORAN_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVORAN_CORE_ONLY=ON -DKELVORAN_SANITIZE=ON
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j2 -L core "$@"
