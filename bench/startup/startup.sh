#!/usr/bin/env bash
# Start-up of the program as the operator runs it: installed from BUILD into a scratch folder
# (empty log), started under an X server (a private Xvfb) RUNS times, beside the empty Qt window
# BUILD/bench/startup/bench_empty_window in the same runs. Each start prints, through the
# start-up probe, when every window shown at the start is painted; the bench reports the
# medians of
#   exec -> painted   (from the moment the script starts the process: linking, set-up, window)
#   main() -> painted (the probe's own clock)
#   exec -> exit      (the probe quits at once)
#   CPU to painted    (the process's processor time, all threads: less sensitive to the load)
# and the ratios to the empty window. Then each program is started once more without the probe:
# resident memory SETTLE seconds later, and the OpenGL libraries it has mapped (there should be
# none: only the web page helper sets up OpenGL).
# More installed program folders (e.g. an older build, to compare) are measured in the same runs.
# The program binds the UDP ports: the runs hold /tmp/kelvoran-gui.lock.
# Usage: bench/startup/startup.sh BUILD [RUNS=10] [SETTLE=6] [PROGRAM_FOLDER...]
set -euo pipefail
if [ -z "${KELVORAN_BENCH_X:-}" ]; then
  KELVORAN_BENCH_X=1 exec xvfb-run -a -s '-screen 0 1600x1000x24 -nolisten tcp' "$0" "$@"
fi
build=$(readlink -f "$1"); runs=${2:-10}; settle=${3:-6}; shift $(( $# < 3 ? $# : 3 ))
empty=$build/bench/startup/bench_empty_window
[ -x "$empty" ] || { echo "no $empty: build the target bench_empty_window" >&2; exit 2; }
export QT_QPA_PLATFORM=xcb
scratch=$(mktemp -d); trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/p0" >/dev/null
names=("$build"); folders=("$scratch/p0"); n=0
for other in "$@"; do
  n=$((n + 1)); cp -r "$(readlink -f "$other")" "$scratch/p$n"; names+=("$other"); folders+=("$scratch/p$n")
done
exec 9>/tmp/kelvoran-gui.lock; flock 9
load0=$(cut -d" " -f1-3 /proc/loadavg)

now() { date +%s%N; }
# One start with the probe: "exec->painted main->painted exec->exit cpu" in ms ("-" for what an
# older program's probe does not tell).
measure() {
  local t0 out t1 shown
  t0=$(now); out=$(KELVORAN_STARTUP_PROBE=1 "$1" 2>/dev/null || true); t1=$(now)
  shown=$(awk '/shown_at_ns/ {print $2}' <<<"$out")
  awk -v t0="$t0" -v t1="$t1" -v s="${shown:-}" -v m="$(awk '/startup_ms/ {print $2}' <<<"$out")" \
    -v c="$(awk '/startup_cpu_ms/ {print $2}' <<<"$out")" \
    'BEGIN {printf "%s %s %.1f %s\n", (s == "" ? "-" : sprintf("%.1f", (s - t0) / 1e6)), (m == "" ? "-" : m), (t1 - t0) / 1e6, (c == "" ? "-" : c)}'
}
declare -A res
for _ in $(seq "$runs"); do
  res[empty]+="$(measure "$empty")"$'\n'
  for i in "${!folders[@]}"; do res[$i]+="$(measure "${folders[$i]}/kelvoran")"$'\n'; done
done
median() { awk -v c="$2" 'NF && $c != "-" {print $c}' <<<"$1" | sort -g | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : "-")}'; }
echo "start-up under X (Xvfb), $runs runs each, interleaved; load before: $load0"
printf '%-36s %16s %16s %14s %8s %10s %10s %9s\n' program "exec->painted ms" "main->painted ms" "exec->exit ms" "CPU ms" "ratio" "ratio exit" "ratio CPU"
row() { # name results
  local a b c d
  a=$(median "$2" 1); b=$(median "$2" 2); c=$(median "$2" 3); d=$(median "$2" 4)
  ratio() { awk -v x="$1" -v y="$2" 'BEGIN {print (x == "-" || x == "" ? "-" : sprintf("%.2f", x / y))}'; }
  printf '%-36s %16s %16s %14s %8s %10s %10s %9s\n' "$1" "$a" "$b" "$c" "$d" "$(ratio "$a" "$E1")" "$(ratio "$c" "$E3")" \
    "$(ratio "$d" "$E4")"
}
E1=$(median "${res[empty]}" 1); E3=$(median "${res[empty]}" 3); E4=$(median "${res[empty]}" 4)
row "empty Qt window" "${res[empty]}"
for i in "${!folders[@]}"; do row "${names[$i]}" "${res[$i]}"; done
echo "every run (exec->painted main->painted exec->exit CPU):"
for i in "${!folders[@]}"; do echo "  ${names[$i]}: $(tr '\n' '|' <<<"${res[$i]}")"; done
echo "  empty: $(tr '\n' '|' <<<"${res[empty]}")"

# Resident memory SETTLE s after a start, and the OpenGL libraries mapped.
resident() { # program name
  "$1" >/dev/null 2>&1 & local pid=$!
  sleep "$settle"
  local rss gl
  rss=$(awk '/VmRSS/ {printf "%.0f", $2 / 1024}' /proc/$pid/status)
  gl=$(grep -oE '[^/]*(libGL|libEGL|libGLX|libgallium|libLLVM|_dri)[^ ]*\.so[^ ]*' /proc/$pid/maps | sort -u | tr '\n' ' ' || true)
  kill $pid; wait $pid 2>/dev/null || true
  printf '%-36s resident %4s MiB %s s after start; OpenGL libraries: %s\n' "$2" "$rss" "$settle" "${gl:-none}"
}
resident "$empty" "empty Qt window"
for i in "${!folders[@]}"; do resident "${folders[$i]}/kelvoran" "${names[$i]}"; done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
