#!/usr/bin/env bash
# Runs the benchmarks on a generated million-record log, and measures peak memory per process.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
log=${CORVANTA_BENCH_TLG:-/tmp/big.tlg}
if [ ! -f "$log" ]; then
  echo "== generating $log and its unicsv twin ${log%.tlg}.csv"
  python3 "$root/scripts/make-bench-log.py" -n 1000000 --seed 1 -o "$log" --unicsv-out "${log%.tlg}.csv"
fi
export CORVANTA_BENCH_TLG=$log
echo "== $log ($(stat -c %s "$log") bytes); load: $(uptime)"
echo "== a figure with floor_ms beside it was measured in pairs with its floor (one of each per"
echo "   iteration, order alternating); x_floor is the median of the pairs' ratios"
for b in "$build"/bench/*_bench; do "$b"; done
echo "== peak memory, one process each"
for mode in floor ""; do
  /usr/bin/time -v "$build/bench/load_only" $mode 2>&1 | grep -E '^(loaded|floor)|Maximum resident'
done
echo "== peak memory of each export, one process each (compare with load_only above)"
out=$(mktemp -d)
for what in 1 2 3 4 5 kmz; do
  printf '%s: ' "$what"
  /usr/bin/time -v "$build/bench/export_only" "$what" "$out/out" 2>&1 | grep -E 'Maximum resident' | tr -s ' \t' ' '
done
ls -l "$out"
csv=${log%.tlg}.csv
# Runs a command with its standard output into $out/said and prints how long its whole process
# took, in seconds, timed from outside.
whole_process() {
  local start end
  start=$(date +%s.%N)
  "$@" > "$out/said"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
if [ -f "$csv" ] && command -v gpsbabel >/dev/null; then
  echo "== gpsbabel on the same records ($csv), each run beside our export of the same view"
  echo "   whole process, timed from outside, like for like: gpsbabel starts, reads and parses the"
  echo "   CSV, writes the file; ours (export_only) starts, loads the log, builds the view, writes"
  echo "   export step alone: our export inside that process, after the load and the view"
  for pair in "gpx 3" "nmea 4" "kml,points=0 5"; do
    read -r format type <<< "$pair"
    for _ in 1 2; do
      ours=$(whole_process "$build/bench/export_only" "$type" "$out/ours")
      loaded=$(sed -n 's/^loaded and viewed in \([0-9.]*\) ms$/\1/p' "$out/said")
      exported=$(sed -n 's/^exported .* in \([0-9.]*\) ms$/\1/p' "$out/said")
      babel=$(whole_process gpsbabel -t -i unicsv -f "$csv" -o "$format" -F "$out/babel.out")
      printf '%s: whole process: gpsbabel %.2f s, ours %.2f s: gpsbabel / ours = %.1f\n' \
        "$format" "$babel" "$ours" "$(echo "$babel / $ours" | bc -l)"
      printf '%s:   export step alone: ours %.0f ms (after the load and the view, %.0f ms)\n' \
        "$format" "$exported" "$loaded"
    done
  done
fi
echo "== load at the end: $(uptime)"
rm -rf "$out"
