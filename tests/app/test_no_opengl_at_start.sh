#!/usr/bin/env bash
# The installed program, started under an X server, maps no OpenGL implementation (Mesa and its
# LLVM; the small dispatch libraries libGLX/libEGL that every Qt window program links are not
# one) once its main window is shown. The help window (Ctrl+H) starts the web page helper, which
# sets up the web engine and OpenGL in its own process; the program itself still maps none.
set -euo pipefail
if [ -z "${KELVORAN_TEST_X:-}" ]; then
  KELVORAN_TEST_X=1 exec xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' bash "$0" "$@"
fi
build=$1
prefix=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$prefix"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
gl='(libGL\.so|libGLX_mesa|libEGL_mesa|libgallium|libLLVM|_dri\.so)[^ ]*'
# Waits (generously: a loaded machine) for a condition checked every 0.2 s.
await() { for _ in $(seq 1500); do if eval "$1"; then return 0; fi; sleep 0.2; done; fail "never: $2"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/kelvoran-web" ] || fail "no web page helper beside the executable"
exec 9>/tmp/kelvoran-gui.lock; flock 9 # the program binds the UDP ports
QT_QPA_PLATFORM=xcb "$prefix/kelvoran" >"$prefix/out.txt" 2>&1 &
pid=$!
await 'win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1); [ -n "$win" ]' "the main window shown"
if grep -E "$gl" /proc/$pid/maps; then fail "OpenGL mapped by the program at the start"; fi

xdotool windowfocus --sync "$win" key ctrl+h
await 'helper=$(pgrep -P "$pid" -x kelvoran-web || true); [ -n "$helper" ]' "the web page helper started"
await 'grep -qE "$gl" /proc/$helper/maps' "the helper's web engine set up with OpenGL"
if grep -E "$gl" /proc/$pid/maps; then fail "OpenGL mapped by the program once the help is shown"; fi
echo "no OpenGL in the program; the helper (pid $helper) maps: $(grep -oE "$gl" /proc/$helper/maps | sort -u | tr '\n' ' ')"
