#!/usr/bin/env bash
# Installs, from Debian 12's packages, everything Kelvoran needs to build, run and test.
# Usage: scripts/install-deps.sh [run|test|peer|package|full]
set -euo pipefail
profile=${1:-full}

build_pkgs=(build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev qt6-l10n-tools
  qtkeychain-qt6-dev qt6-webengine-dev libgl-dev sqlite3 libsqlite3-dev
  qt6-translations-l10n libqt6svg6)  # libqt6svg6: the SVG icon
test_pkgs=(xvfb xauth imagemagick poppler-utils openbox dbus dbus-x11 gnome-keyring clang libclang-rt-14-dev libbenchmark-dev
  locales
  trustedqsl)  # trustedqsl: the real tqsl the LoTW upload test runs (without a certificate)
# The real WSJT-X, run headless as the peer of the integration test.
peer_pkgs=(wsjtx xvfb xauth x11-utils xdotool sox imagemagick)
# Building the Debian package and checking it (scripts/package.sh, tests/app/test_package.sh).
package_pkgs=(dpkg-dev lintian appstream desktop-file-utils man-db)

pkgs=("${build_pkgs[@]}")
case "$profile" in
  run) ;;
  test) pkgs+=("${test_pkgs[@]}") ;;
  peer) pkgs=("${peer_pkgs[@]}") ;;
  package) pkgs+=("${package_pkgs[@]}") ;;
  full) pkgs+=("${test_pkgs[@]}" "${peer_pkgs[@]}" "${package_pkgs[@]}") ;;
  *) echo "unknown profile: $profile" >&2; exit 2 ;;
esac

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The suite also runs under the interface languages' locales (dates and numbers must not follow them).
case "$profile" in
  test|full)
    for l in fr_FR de_DE fi_FI; do
      locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8$" && continue
      $SUDO sed -i "s/^# *\($l\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
      need_gen=1
    done
    [ -z "${need_gen:-}" ] || $SUDO locale-gen
    ;;
esac
