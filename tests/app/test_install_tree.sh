#!/usr/bin/env bash
# Installs the program twice into a scratch folder: the second install refreshes the
# program's own data and leaves the operator's files alone, the states the program learned and
# reference data an update made newer than the shipped one included.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/kelvoran" ] || fail "no executable"
[ -x "$prefix/kelvoran-web" ] || fail "no web page helper beside the executable"
for f in init/Kelvoran.ini init/macro.ini init/decodeloc.kvl lang/FR/lang.kvl lang/EN/lang.kvl \
         ReportLog.lrf lang/EN/ReportLog.lrf lang/DE/ReportDxcc.lrf lang/FI/ReportQso.lrf \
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
[ -f "$prefix/sqlite/learned.sqlite" ] || fail "no learned-states database after the first start"

# Another program folder named on the command line (as the package's starter does): laid by the
# same rules, and the program keeps its files there, not beside the executable.
other=$(mktemp -d)
trap 'rm -rf "$prefix" "$other"' EXIT
"$build/kelvoran_folder" --quiet "$build/shipped" "$other/folder" || fail "the other folder was not laid"
cmp -s "$build/shipped/lang/FR/lang.kvl" "$other/folder/lang/FR/lang.kvl" || fail "no language file in the other folder"
rm "$prefix/sqlite/log.sqlite"
out=$(cd / && KELVORAN_STARTUP_PROBE=1 "$prefix/kelvoran" --folder "$other/folder")
echo "$out" | grep -q startup_ms || fail "program did not start with --folder: $out"
[ -s "$other/folder/sqlite/log.sqlite" ] || fail "log not created in the folder named by --folder"
[ ! -e "$prefix/sqlite/log.sqlite" ] || fail "log created beside the executable despite --folder"
echo "install tree: ok"

# Reference data. The shipped files and their dates, and a callsign database holding $1 rows
# (an update's, or an older copy's with its learned states inside).
src="$(dirname "$0")/../.."
shipped="$src/data/resources"
today=$(date +%F)
dates() { printf 'country=%s\nlotw=%s\neqsl=%s\n' "$1" "$2" "$3" > "$prefix/resources/sources.dates"; }
calls() { rm -f "$prefix/sqlite/data.sqlite"; sqlite3 "$prefix/sqlite/data.sqlite" \
  "CREATE TABLE data (call TEXT, state TEXT, lotw TEXT, eqsl TEXT, lotw_date TEXT); $1"; }
has_call() { [ "$(sqlite3 "$prefix/sqlite/data.sqlite" "SELECT count(*) FROM data WHERE call = '$1'")" = 1 ]; }
learned() { sqlite3 "$prefix/sqlite/learned.sqlite" "SELECT state FROM learned_states WHERE call = '$1'"; }
reinstall() { cmake --install "$build" --prefix "$prefix" >/dev/null; }

# "Update reference data" ran today and the program learned a state: an install keeps both.
cp "$src/tests/refdata/update/expected.prefixes" "$prefix/resources/prefixes"
cp "$src/tests/refdata/update/expected.contrees" "$prefix/resources/contrees"
calls "INSERT INTO data VALUES ('K1UPD', '', 'Y', '', '$today');"
dates "$today" "$today" "$today"
sqlite3 "$prefix/sqlite/learned.sqlite" "INSERT INTO learned_states VALUES ('W1AW', 'CT', 'log')"
reinstall
cmp -s "$prefix/resources/prefixes" "$src/tests/refdata/update/expected.prefixes" || fail "updated prefixes overwritten"
cmp -s "$prefix/resources/contrees" "$src/tests/refdata/update/expected.contrees" || fail "updated entities overwritten"
has_call K1UPD || fail "updated callsign database overwritten"
grep -qx "country=$today" "$prefix/resources/sources.dates" || fail "dates of the update overwritten"
[ "$(learned W1AW)" = CT ] || fail "learned state lost"

# Only the country file is newer than the shipped one: the tables stay, the lists are the shipped ones.
dates "$today" "" ""
reinstall
cmp -s "$prefix/resources/prefixes" "$src/tests/refdata/update/expected.prefixes" || fail "newer prefixes overwritten"
has_call K1UPD && fail "older callsign database kept"
printf 'country=%s\nlotw=%s\neqsl=%s\n' "$today" "$(sed -n 's/^lotw=//p' "$shipped/sources.dates")" \
  "$(sed -n 's/^eqsl=//p' "$shipped/sources.dates")" | cmp -s - "$prefix/resources/sources.dates" \
  || fail "dates do not say what is in place: $(cat "$prefix/resources/sources.dates")"

# Shipped data newer than the last update replaces it all.
dates 2000-01-01 2000-01-01 2000-01-01
reinstall
for f in prefixes contrees sources.dates; do
  cmp -s "$prefix/resources/$f" "$shipped/$f" || fail "older $f kept"
done
[ "$(learned W1AW)" = CT ] || fail "learned state lost with the shipped data"

# Dates in the future (an older copy took them from a broken server) are no dates: the shipped
# data replaces that data, and tomorrow's dates still count.
cp "$src/tests/refdata/update/expected.prefixes" "$prefix/resources/prefixes"
calls "INSERT INTO data VALUES ('K1FUT', '', 'Y', '', '2200-01-01');"
dates 2200-01-01 2200-01-01 2200-01-01
reinstall
for f in prefixes contrees sources.dates; do
  cmp -s "$prefix/resources/$f" "$shipped/$f" || fail "$f dated in the future kept"
done
has_call K1FUT && fail "callsign database dated in the future kept"
cp "$src/tests/refdata/update/expected.prefixes" "$prefix/resources/prefixes"
dates "$(date -u -d tomorrow +%F)" "" ""
reinstall
cmp -s "$prefix/resources/prefixes" "$src/tests/refdata/update/expected.prefixes" || fail "prefixes dated tomorrow overwritten"
cp "$shipped/prefixes" "$shipped/contrees" "$shipped/sources.dates" "$prefix/resources/"

# An older copy kept its learned states inside the callsign database: the install keeps that
# database until the program, at its next start, has moved them into its own.
rm "$prefix/sqlite/learned.sqlite"
calls "INSERT INTO data VALUES ('K1OLD', '', 'Y', '', ''); CREATE TABLE learned_states (call VARCHAR(20) PRIMARY KEY,
  state VARCHAR(5) NOT NULL, source VARCHAR(8) NOT NULL); INSERT INTO learned_states VALUES ('K7OLD', 'AZ', 'log');"
reinstall
has_call K1OLD || fail "callsign database with learned states overwritten"
out=$(cd / && KELVORAN_STARTUP_PROBE=1 "$prefix/kelvoran")
echo "$out" | grep -q startup_ms || fail "program did not start: $out"
[ "$(learned K7OLD)" = AZ ] || fail "learned states not moved out of the callsign database"
reinstall
has_call K1OLD && fail "the shipped callsign database not installed once the states moved out"
[ "$(learned K7OLD)" = AZ ] || fail "moved learned states lost"
echo "reference data and learned states: ok"

# The desktop entry and icon go to the user's data folder and start the installed program.
xdg=$(mktemp -d)
trap 'rm -rf "$prefix" "$other" "$xdg"' EXIT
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
trap 'kill $first 2>/dev/null || true; rm -rf "$prefix" "$other" "$xdg"' EXIT
for _ in $(seq 1 600); do [ -e "$prefix/.kelvoran.lock" ] && break; sleep 0.2; done
second_out=$("$prefix/kelvoran" 2>&1) || fail "second start failed: $second_out"
echo "$second_out" | grep -qF "$prefix" || fail "second start said nothing of the running copy: $second_out"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
kill "$first"; wait "$first" 2>/dev/null || true
echo "single instance: ok"
