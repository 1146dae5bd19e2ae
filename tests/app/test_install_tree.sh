#!/usr/bin/env bash
# Installs the program twice into a scratch folder: the second install refreshes the
# program's own data and leaves the operator's files alone.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/kelvoran" ] || fail "no executable"
for f in init/Kelvoran.ini init/macro.ini init/decodeloc.kvl lang/FR/lang.kvl lang/EN/lang.kvl \
         help/help.css help/FR/index.html help/EN/index.html help/DE/index.html help/FI/index.html; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ -d "$prefix/adif" ] || fail "missing adif/"

# The operator works: edits the configuration, macros, heard locators, log and ADIF files...
echo "[Station]" > "$prefix/init/Kelvoran.ini"; echo "SIndicatif=F4ABC" >> "$prefix/init/Kelvoran.ini"
echo "[Macro]" > "$prefix/init/macro.ini"
echo "K1ABC=FN42" > "$prefix/init/decodeloc.kvl"
mkdir -p "$prefix/sqlite"; echo "operator log" > "$prefix/sqlite/log.sqlite"
echo "<eor>" > "$prefix/adif/KelvoranExport.adi"
# ...and something damaged the program's own data.
echo "broken" > "$prefix/lang/FR/lang.kvl"

cmake --install "$build" --prefix "$prefix" >/dev/null
grep -q "SIndicatif=F4ABC" "$prefix/init/Kelvoran.ini" || fail "configuration overwritten"
grep -q "\[Macro\]" "$prefix/init/macro.ini" || fail "macros overwritten"
grep -q "K1ABC=FN42" "$prefix/init/decodeloc.kvl" || fail "heard locators overwritten"
grep -q "operator log" "$prefix/sqlite/log.sqlite" || fail "log overwritten"
grep -q "<eor>" "$prefix/adif/KelvoranExport.adi" || fail "ADIF file overwritten"
grep -q "^\[Main\]" "$prefix/lang/FR/lang.kvl" || fail "language file not refreshed"

# Started from another working directory, the program uses the tree beside its executable:
# a first start creates the log there.
rm "$prefix/sqlite/log.sqlite"
out=$(cd / && KELVORAN_STARTUP_PROBE=1 "$prefix/kelvoran")
echo "$out" | grep -q startup_ms || fail "program did not start: $out"
[ -s "$prefix/sqlite/log.sqlite" ] || fail "log not created beside the executable"
[ ! -e /sqlite/log.sqlite ] || fail "log created in the working directory"
echo "install tree: ok"

# The desktop entry and icon go to the user's data folder and start the installed program.
xdg=$(mktemp -d)
trap 'rm -rf "$prefix" "$xdg"' EXIT
XDG_DATA_HOME="$xdg" bash "$(dirname "$0")/../../scripts/install-desktop.sh" "$prefix" >/dev/null
entry="$xdg/applications/kelvoran.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx "Exec=\"$prefix/kelvoran\"" "$entry" || fail "desktop entry does not start the installed program"
grep -qx "Icon=kelvoran" "$entry" || fail "desktop entry without icon"
[ -s "$xdg/icons/hicolor/scalable/apps/kelvoran.svg" ] || fail "no icon"
[ -s "$prefix/icons/kelvoran.svg" ] || fail "no window icon beside the executable"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "invalid desktop entry"; fi
echo "desktop entry: ok"

# One copy per program folder: a second start brings the running one forward and ends.
"$prefix/kelvoran" >/dev/null 2>&1 &
first=$!
trap 'kill $first 2>/dev/null || true; rm -rf "$prefix" "$xdg"' EXIT
for _ in $(seq 1 600); do [ -e "$prefix/.kelvoran.lock" ] && break; sleep 0.2; done
second_out=$("$prefix/kelvoran" 2>&1) || fail "second start failed: $second_out"
echo "$second_out" | grep -qF "$prefix" || fail "second start said nothing of the running copy: $second_out"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
kill "$first"; wait "$first" 2>/dev/null || true
echo "single instance: ok"
