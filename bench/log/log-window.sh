#!/usr/bin/env bash
# The log window as the operator opens it (Trafic > Log) on a large log, in the whole program
# under an X server (a private Xvfb), beside a stock QSqlTableModel + QTableView on the same file
# in the same process: bench_log_window_open, RUNS times (the stock view first every other run).
# The program is installed from BUILD into a scratch folder with LOG as its log; a first start,
# not counted, adds the log's indexes when it has none.
# The program binds the UDP ports: the runs hold /tmp/kelvoran-gui.lock.
# Usage: bench/log/log-window.sh BUILD LOG.sqlite [RUNS=6]
set -euo pipefail
if [ -z "${KELVORAN_BENCH_X:-}" ]; then
  KELVORAN_BENCH_X=1 exec xvfb-run -a -s '-screen 0 1600x1000x24 -nolisten tcp' "$0" "$@"
fi
build=$(readlink -f "$1"); log=$(readlink -f "$2"); runs=${3:-6}
bench=$build/bench/log/bench_log_window_open
[ -x "$bench" ] || { echo "no $bench: build the target bench_log_window_open" >&2; exit 2; }
export QT_QPA_PLATFORM=xcb
home=$(mktemp -d); trap 'rm -rf "$home"' EXIT
cmake --install "$build" --prefix "$home" >/dev/null
cp "$log" "$home"/sqlite/log.sqlite
exec 9>/tmp/kelvoran-gui.lock; flock 9
load0=$(cut -d' ' -f1-3 /proc/loadavg)
"$bench" "$home" >/dev/null 2>&1 || true # the indexes, if the log has none
program=(); stock=()
for i in $(seq "$runs"); do
  out=$("$bench" "$home" $((i % 2)) 2>/dev/null | awk '/menu_to_rows_ms/')
  program+=("$(awk '{print $2}' <<<"$out")"); stock+=("$(awk '{print $4}' <<<"$out")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rows=$(sqlite3 "$home"/sqlite/log.sqlite 'SELECT COUNT(*) FROM adif' 2>/dev/null || echo '?')
p=$(median "${program[@]}"); s=$(median "${stock[@]}")
echo "log: $rows QSOs; $runs runs under Xvfb; load before: $load0, after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Trafic > Log to the rows painted, median: $p ms (runs: ${program[*]})"
echo "stock QSqlTableModel + QTableView, opening to rows painted, median: $s ms (runs: ${stock[*]})"
echo "ratio: $(awk -v a="$p" -v b="$s" 'BEGIN {printf "%.2f", a / b}')"
