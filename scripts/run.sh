#!/usr/bin/env bash
# Builds Kelvoran, installs it with its data tree into KELVORAN_HOME (default
# ~/.local/share/kelvoran) and starts it. The operator's files there are never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache hits across clones in other folders (CI clones afresh each time).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh run
prefix=${KELVORAN_HOME:-$HOME/.local/share/kelvoran}
build=${KELVORAN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORAN_BUILD_TESTS=OFF
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"
bash scripts/install-desktop.sh "$prefix" # Kelvoran in the desktop's menu, with its icon
[ "${KELVORAN_NO_START:-0}" = 1 ] && exit 0
exec "$prefix/kelvoran" "$@"
