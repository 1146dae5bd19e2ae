#!/usr/bin/env bash
# Runs a test inside a private D-Bus session with a fresh, unlocked gnome-keyring.
set -euo pipefail
h=$(mktemp -d)
trap 'rm -rf "$h"' EXIT
export HOME=$h XDG_DATA_HOME=$h/.local/share XDG_RUNTIME_DIR=$h KELVORAN_KEYRING=1
exec dbus-run-session -- bash -c '
  eval "$(echo -n kelvoran-test | gnome-keyring-daemon --unlock --components=secrets)"
  sleep 0.5
  "$0"; status=$?
  kill "$GNOME_KEYRING_PID" 2>/dev/null || true
  exit $status' "$1"
