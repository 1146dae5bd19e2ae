#!/usr/bin/env bash
# Puts Kelvoran into the desktop's menu: a .desktop entry starting PREFIX/kelvoran and the
# program's icon, both in the user's data folder (XDG_DATA_HOME, default ~/.local/share).
# Usage: scripts/install-desktop.sh PREFIX
set -euo pipefail
prefix=$(cd "${1:?usage: install-desktop.sh PREFIX}" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"
install -m 644 "$(dirname "$0")/../data/icons/kelvoran.svg" "$icons/kelvoran.svg"
# Exec takes the path in double quotes; a quote, backslash, dollar or back-quote in it is escaped.
exec_path=$(printf '%s' "$prefix/kelvoran" | sed -e 's/[\\"`$]/\\\\&/g')
cat > "$apps/kelvoran.desktop.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Kelvoran
GenericName=WSJT-X companion
Comment=Shows every WSJT-X decode as a coloured tile; logbook, statistics and macros
Exec="$exec_path"
Icon=kelvoran
Terminal=false
Categories=Network;HamRadio;
Keywords=FT8;JT65;JT9;WSJT-X;ham;radio;log;
DESKTOP
mv "$apps/kelvoran.desktop.tmp" "$apps/kelvoran.desktop"
# Menus that keep a cache see the entry at once.
command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" || true
command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$data/icons/hicolor" 2>/dev/null || true
echo "Desktop entry: $apps/kelvoran.desktop"
