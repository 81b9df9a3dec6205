#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a fixed time, side by side, each from its seed
# corpus in tests/fuzz/corpus/<target>/ (read only: what a run finds goes to the build folder).
# Fails when any target finds a crash, a sanitizer report or a broken round trip; the input
# that did it is kept as <build>/fuzz-artifacts/<target>-crash-*.
# Usage: run-fuzz.sh <fuzz build folder> <seconds per target>
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pids=()
targets=()
for seeds in "$here"/tests/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  mkdir -p "$build/fuzz-corpus/$target"
  TMPDIR=$scratch "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$build/fuzz-corpus/$target" "$seeds" >"$build/fuzz-logs/$target.log" 2>&1 &
  pids+=($!)
  targets+=("$target")
done

failed=0
for i in "${!pids[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-logs/$target.log")
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    echo "fuzz: $target FAILED; its log:" >&2
    tail -n 60 "$build/fuzz-logs/$target.log" >&2
    failed=1
  fi
done
exit $failed
