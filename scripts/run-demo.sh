#!/usr/bin/env bash
# Starts the program in a prepared work folder (run/work) with an emulated logger (run/logger)
# that holds a demonstration track, and with settings of its own (run/config), so that pressing
# Download on a fresh clone shows a track. Remove run/ to start afresh; after "Delete Log" the
# logger stays empty until then.
# Usage: scripts/run-demo.sh [build folder]
#        scripts/run-demo.sh --prepare <folder>   prepares <folder> as run/ and starts nothing
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# Fills the demonstration folder $1 with what is missing there; what a user changed stays.
prepare() {
  local run=$1
  mkdir -p "$run/work" "$run/logger" "$run/config"
  if [[ ! -e $run/logger/memory.tlg ]]; then
    python3 "$root/scripts/make-demo-log.py" > "$run/logger/memory.tlg.part"
    mv "$run/logger/memory.tlg.part" "$run/logger/memory.tlg"
  fi
  [[ -e $run/logger/capacity ]] || echo 20000 > "$run/logger/capacity"
  # The golf window reads its club list from the work folder at start-up, and the chosen club's
  # file from Clubs/<number>.bin beside it.
  [[ -e $run/work/List.clubs ]] || printf 'Driver\nIron 7\nPutter\n' > "$run/work/List.clubs"
  python3 "$root/scripts/make-demo-log.py" --clubs "$run/work"
}

if [[ ${1:-} = --prepare ]]; then
  [[ $# -eq 2 ]] || { echo "usage: run-demo.sh --prepare <folder>" >&2; exit 2; }
  prepare "$2"
  exit 0
fi

build=${1:-build}
[[ $build = /* ]] || build="$root/$build"
program="$build/app/corvanta"
if [[ ! -x $program ]]; then
  echo "run-demo: $program is not built yet (make build)" >&2
  exit 1
fi

run="$root/run"
prepare "$run"
export CORVANTA_LOGGER_DIR="$run/logger"
export CORVANTA_CONFIG_DIR="$run/config"
cd "$run/work"
exec "$program"
