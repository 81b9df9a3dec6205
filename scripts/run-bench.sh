#!/usr/bin/env bash
# Runs the benchmarks on a generated million-record log, and measures peak memory per process.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
generator="$root/../shared/tools/gen_tlg.py"
log=${CORVANTA_BENCH_TLG:-/tmp/big.tlg}
if [ ! -f "$log" ]; then
  [ -f "$generator" ] || { echo "No benchmark log at $log and no generator at $generator" >&2; exit 1; }
  python3 "$generator" -n 1000000 --seed 1 -o "$log" --unicsv-out "${log%.tlg}.csv"
fi
export CORVANTA_BENCH_TLG=$log
echo "== $log ($(stat -c %s "$log") bytes)"
for b in "$build"/bench/*_bench; do "$b"; done
echo "== peak memory, one process each"
for mode in floor ""; do
  /usr/bin/time -v "$build/bench/load_only" $mode 2>&1 | grep -E '^(loaded|floor)|Maximum resident'
done
