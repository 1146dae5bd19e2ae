#!/usr/bin/env bash
# Start-up with a given log and the log window shown: installs the built program, its data tree
# and a copy of LOG.sqlite in a temporary program folder with LogOn=1, then
# - runs the start-up probe RUNS times (main() to the first event-loop turn after the main
#   window and the log window are shown) and reports the median and the first run (on a log
#   without indexes, the first run is the one that adds them);
# - starts it once more without the probe, waits SETTLE seconds and reports its resident memory.
# The program binds the UDP ports: the runs hold /tmp/kelvoran-gui.lock.
# Usage: bench/startup/startup-log.sh PATH/TO/kelvoran LOG.sqlite [RUNS=5] [SETTLE=5]
set -euo pipefail
exe=$(readlink -f "$1"); log=$(readlink -f "$2"); runs=${3:-5}; settle=${4:-5}
repo=$(cd "$(dirname "$0")/../.." && pwd)
home=$(mktemp -d); trap 'rm -rf "$home"' EXIT
cp -r "$repo"/data/. "$home"/
cp "$exe" "$home"/kelvoran
# the web page helper, started only when a window showing web pages opens
[ -x "$(dirname "$exe")"/kelvoran-web ] && cp "$(dirname "$exe")"/kelvoran-web "$home"/
cp "$log" "$home"/sqlite/log.sqlite
sed -i 's/^LogOn=.*/LogOn=1/' "$home"/init/Kelvoran.ini
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
probe=()
for _ in $(seq "$runs"); do
  probe+=("$(flock /tmp/kelvoran-gui.lock env KELVORAN_STARTUP_PROBE=1 "$home"/kelvoran 2>/dev/null | awk '/startup_ms/ {print $2}')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rows=$(sqlite3 "$home"/sqlite/log.sqlite 'SELECT COUNT(*) FROM adif' 2>/dev/null || echo '?')
echo "log: $rows QSOs; runs: $runs; platform: $QT_QPA_PLATFORM; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "main() to main window and log window shown: first run ${probe[0]} ms, median $(median "${probe[@]}") ms"
flock /tmp/kelvoran-gui.lock bash -c '
  "$1" >/dev/null 2>&1 & pid=$!
  sleep "$2"
  rss=$(awk "/VmRSS/ {print int(\$2/1024)}" /proc/$pid/status)
  kill $pid; wait $pid 2>/dev/null || true
  echo "resident memory ${2} s after start, log window shown: ${rss} MiB"' _ "$home"/kelvoran "$settle"
