#!/usr/bin/env bash
# Start-up to the main window shown: runs the installed or built program N times with the
# start-up probe (it prints the time from main() to the first event-loop turn after the main
# window is shown, then quits) and reports the median and the whole-process wall time.
# Usage: bench/startup/startup.sh PATH/TO/kelvoran [RUNS]
set -euo pipefail
exe=$1
runs=${2:-15}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
probe=(); wall=()
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  ms=$(KELVORAN_STARTUP_PROBE=1 "$exe" 2>/dev/null | awk '/startup_ms/ {print $2}')
  t1=$(date +%s%N)
  probe+=("$ms"); wall+=("$(( (t1 - t0) / 1000 ))")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "runs: $runs  platform: $QT_QPA_PLATFORM"
echo "main() to main window shown, median: $(median "${probe[@]}") ms"
echo "whole process (exec to exit), median: $(awk -v us="$(median "${wall[@]}")" 'BEGIN {printf "%.1f", us/1000}') ms"
