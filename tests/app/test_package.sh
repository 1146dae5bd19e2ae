#!/usr/bin/env bash
# Builds the Debian package (or takes the one named) and checks it without installing it on the
# machine: unpacked into a scratch root and started from there with HOME pointed at a scratch
# folder. The files are where they belong; the starter makes the operator's folder, lays the
# shipped data there and the program starts and finds it; a start after a package update refreshes
# the program's data and leaves the operator's files byte-identical; two users get two folders;
# lintian, appstreamcli and desktop-file-validate pass.
# Usage: tests/app/test_package.sh [PACKAGE.deb]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

deb=${1:-}
[ -n "$deb" ] || deb=$(bash "$src/scripts/package.sh" "$work" | tail -1)
[ -f "$deb" ] || fail "no package built"
case "$(basename "$deb")" in
  kelvoran_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "package named $(basename "$deb")" ;;
esac
root=$work/root
dpkg-deb -x "$deb" "$root"

# The files where they belong, and nothing of an operator's in the package.
for f in usr/bin/kelvoran usr/lib/kelvoran/kelvoran usr/lib/kelvoran/kelvoran_folder usr/lib/kelvoran/kelvoran-web; do
  [ -x "$root/$f" ] || fail "missing program $f"
done
shipped=$root/usr/share/kelvoran
for f in \
         usr/share/applications/kelvoran.desktop usr/share/icons/hicolor/scalable/apps/kelvoran.svg \
         usr/share/metainfo/org.kelvoran.kelvoran.metainfo.xml usr/share/man/man1/kelvoran.1.gz \
         usr/share/doc/kelvoran/copyright usr/share/doc/kelvoran/changelog.gz \
         usr/share/kelvoran/init/Kelvoran.ini usr/share/kelvoran/init/macro.ini \
         usr/share/kelvoran/lang/FI/lang.kvl usr/share/kelvoran/help/EN/index.html \
         usr/share/kelvoran/resources/prefixes usr/share/kelvoran/resources/sources.dates \
         usr/share/kelvoran/sqlite/data.sqlite usr/share/kelvoran/sqlite/log-schema.sql \
         usr/share/kelvoran/map/world.jpg usr/share/kelvoran/icons/kelvoran.svg; do
  [ -f "$root/$f" ] || fail "missing $f"
done
for f in sqlite/log.sqlite sqlite/learned.sqlite adif; do
  [ ! -e "$shipped/$f" ] || fail "the package ships the operator's $f"
done
# Every data source named in the data's own notes has its licence in the copyright file.
grep -oE '(resources|sqlite|map)/[A-Za-z0-9.-]+[A-Za-z0-9]' "$src/data/resources/SOURCES.txt" | sort -u | while read -r f; do
  grep -q "usr/share/kelvoran/$f\$" "$root/usr/share/doc/kelvoran/copyright" || fail "copyright does not cover $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libqt6sql6-sqlite; do
  echo "$depends" | grep -qE "(^|, )$p( |,|$)" || fail "$p not among the dependencies: $depends"
done

# The first start of an operator: the starter makes the folder, lays the shipped data there and
# the program finds it (the log is made from the shipped schema in that folder).
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
start() { HOME=$1 KELVORAN_STARTUP_PROBE=1 "$root/usr/bin/kelvoran" 2>&1; }
home=$work/home
mkdir -p "$home"
out=$(cd / && start "$home") || fail "the starter failed: $out"
echo "$out" | grep -q startup_ms || fail "program did not start: $out"
folder=$home/.local/share/kelvoran
for f in init/macro.ini init/decodeloc.kvl lang/EN/lang.kvl help/help.css resources/prefixes sqlite/data.sqlite; do
  cmp -s "$shipped/$f" "$folder/$f" || fail "$f not laid into the operator's folder"
done
# The program adds the windows' places to the configuration when it ends.
[ -z "$(grep -vxFf "$folder/init/Kelvoran.ini" "$shipped/init/Kelvoran.ini")" ] \
  || fail "the shipped configuration not laid into the operator's folder"
[ -d "$folder/adif" ] || fail "no ADIF folder"
[ "$(sqlite3 "$folder/sqlite/log.sqlite" "SELECT count(*) FROM sqlite_master WHERE type = 'table'")" -gt 0 ] \
  || fail "no log made in the operator's folder"
[ ! -e "$root/usr/lib/kelvoran/sqlite" ] && [ ! -e "$root/usr/lib/kelvoran/init" ] \
  || fail "the program wrote beside its executable"
echo "first start: ok"

# The operator works: configuration (English windows), macros, log and an ADIF export of their own.
sed -i 's/^Lang=FR$/Lang=EN/' "$folder/init/Kelvoran.ini"
grep -qx 'Lang=EN' "$folder/init/Kelvoran.ini" || fail "no language key in the configuration"
printf '[Macro]\nM1=CQ F4ABC JN18\n' > "$folder/init/macro.ini"
sqlite3 "$folder/sqlite/log.sqlite" "CREATE TABLE planted (call TEXT); INSERT INTO planted VALUES ('K1ABC')"
printf '<call:5>K1ABC<eor>\n' > "$folder/adif/KelvoranExport.adi"
mine=(init/Kelvoran.ini init/macro.ini sqlite/log.sqlite adif/KelvoranExport.adi)
(cd "$folder" && sha256sum "${mine[@]}") > "$work/mine.sha256"

# A package update: newer program data, newer reference data and a new configuration template.
printf '\n/* newer */\n' >> "$shipped/help/help.css"
printf '\n' >> "$shipped/lang/EN/lang.kvl"
printf '[Station]\nSIndicatif=\n' > "$shipped/init/Kelvoran.ini"
cp "$src/tests/refdata/update/expected.prefixes" "$shipped/resources/prefixes"
sed -i "s/^country=.*/country=$(date -u +%F)/" "$shipped/resources/sources.dates"
out=$(cd / && start "$home") || fail "the starter failed after the update: $out"
echo "$out" | grep -q startup_ms || fail "program did not start after the update: $out"
for f in help/help.css lang/EN/lang.kvl resources/prefixes resources/sources.dates; do
  cmp -s "$shipped/$f" "$folder/$f" || fail "$f not refreshed by the update"
done
(cd "$folder" && sha256sum --quiet -c "$work/mine.sha256") || fail "the update changed the operator's files"
echo "update: ok"

# A second user of the machine has a folder of their own; the first one's stays as it was.
home2=$work/home2
mkdir -p "$home2"
out=$(cd / && start "$home2") || fail "the second user's start failed: $out"
echo "$out" | grep -q startup_ms || fail "program did not start for the second user: $out"
[ -s "$home2/.local/share/kelvoran/sqlite/log.sqlite" ] || fail "no log in the second user's folder"
grep -qx 'Lang=EN' "$home2/.local/share/kelvoran/init/Kelvoran.ini" \
  && fail "the second user got the first one's configuration"
(cd "$folder" && sha256sum --quiet -c "$work/mine.sha256") || fail "the second user's start changed the first one's files"
echo "two users: ok"

# A folder on a full disk: the program starts all the same and tells why the data is not all there.
full=$work/full
mkdir -p "$full"
if mount -t tmpfs -o size=2m tmpfs "$full" 2>/dev/null; then
  trap 'umount "$full" 2>/dev/null || true; rm -rf "$work"' EXIT
  out=$(cd / && KELVORAN_HOME=$full/kelvoran start "$home2") || fail "the starter failed on a full disk: $out"
  echo "$out" | grep -q startup_ms || fail "program did not start on a full disk: $out"
  echo "$out" | grep -F "\"$full/kelvoran/\"" | grep -q "No space left on device" \
    || fail "the full disk was not told: $out"
  umount "$full"
  trap 'rm -rf "$work"' EXIT
  echo "full disk: ok"
else
  echo "full disk: skipped (no tmpfs can be mounted here)"
fi

# The package's metadata and lint.
desktop-file-validate "$root/usr/share/applications/kelvoran.desktop" || fail "invalid desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.kelvoran.kelvoran.metainfo.xml" \
  || fail "invalid AppStream metadata"
lintian --fail-on error,warning "$deb" \
  || fail "lintian"
echo "package: ok ($(du -k "$deb" | cut -f1) KiB)"
