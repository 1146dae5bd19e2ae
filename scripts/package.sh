#!/usr/bin/env bash
# Builds the Debian package kelvoran_<version>_<arch>.deb from the source tree into OUTDIR
# (default: the current folder) and prints its path. The program goes to /usr/lib/kelvoran, the
# shipped data tree to /usr/share/kelvoran and the starter to /usr/bin/kelvoran (see
# cmake/InstallTree.cmake). The dependencies are those of the shared libraries the binaries link
# (dpkg-shlibdeps) and the Qt plugins the program loads; the reference data is built from
# Debian's hamradio-files and cqrlog-data at build time, so no data package is needed to run.
# Usage: scripts/package.sh [OUTDIR]
set -euo pipefail
out=$(mkdir -p "${1:-.}" && cd "${1:-.}" && pwd)
cd "$(dirname "$0")/.."
src=$PWD
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
bash scripts/install-deps.sh package
build=${KELVORAN_PACKAGE_BUILD_DIR:-build-package}
version=$(sed -n 's/^project(Kelvoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
# Reproducible dates: the last commit's (the release date of the metadata, the files' times).
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
homepage=${KELVORAN_HOMEPAGE:-https://kelvoran.example.org/}
maintainer=${KELVORAN_MAINTAINER:-Kelvoran developers <kelvoran@example.org>}

# Debian's hardened linking (read-only relocations, bound at load); the compile flags stay those of
# the test builds, which keeps the compiler's cache warm.
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORAN_BUILD_TESTS=OFF \
  -DKELVORAN_INSTALL_LAYOUT=system -DCMAKE_INSTALL_PREFIX=/usr -DKELVORAN_HOMEPAGE="$homepage" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" --target kelvoran kelvoran_callsign_db

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 022
DESTDIR=$root cmake --install "$build" --strip >/dev/null
doc=$root/usr/share/doc/kelvoran
install -d "$doc" "$root/usr/share/man/man1"
install -m 644 packaging/copyright "$doc/copyright"
gzip -9n < packaging/kelvoran.1 > "$root/usr/share/man/man1/kelvoran.1.gz"
{
  printf 'kelvoran (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Kelvoran %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"
chmod -R u+rwX,go+rX,go-w "$root"

# The shared libraries' packages, found by dpkg-shlibdeps (it reads a debian/control).
mkdir -p "$work/debian"
printf 'Source: kelvoran\n\nPackage: kelvoran\nArchitecture: any\n' > "$work/debian/control"
elves=()
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  strip --remove-section=.comment --remove-section=.note "$f" # as Debian's own packages are
  elves+=(-e"$f")
done < <(find "$root" -type f -print0)
shlibs=$(cd "$work" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') || {
  cat "$work/shlibdeps.log" >&2; exit 1; }
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the SQLite driver and the SVG icon.
depends="$shlibs, libqt6sql6-sqlite, libqt6svg6"

mkdir -p "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<CONTROL
Package: kelvoran
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk "$root/usr" | cut -f1)
Depends: $depends
Recommends: wsjtx, qt6-translations-l10n
Section: hamradio
Priority: optional
Homepage: $homepage
Description: companion to WSJT-X: every decode a coloured tile, with a logbook
 Kelvoran runs beside WSJT-X and turns every FT8, FT4, JT65 or JT9 decode into a
 coloured tile that says at a glance: CQ or calling you, worked before on this
 band and mode, new DXCC entity, state, department or locator square, LoTW or
 eQSL user.
 .
 Around that board it keeps an SQLite logbook with ADIF import and export,
 award statistics and printed reports, callbook look-ups, a world map of the
 worked squares and macro buttons that send texts back to WSJT-X.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$out/kelvoran_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$work/package.deb" >/dev/null
mv "$work/package.deb" "$deb" # no half-written package in OUTDIR
echo "$deb"
