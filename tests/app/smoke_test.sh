#!/usr/bin/env bash
# Starts the real program on a virtual X display, in a work folder, runtime folder and settings
# of its own, waits for its main window and checks that a screenshot of the screen is not blank.
# Usage: smoke_test.sh <program> <screenshot.png>
set -euo pipefail
program=$1
shot=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/config" "$scratch/work"
chmod 700 "$scratch/runtime"
printf 'Driver\nPutter\n' > "$scratch/work/List.clubs" # else the golf window reports it missing

export XDG_RUNTIME_DIR="$scratch/runtime" # its own single-instance lock
export CORVANTA_CONFIG_DIR="$scratch/config"
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM
rm -f "$shot"

# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  cd "$1"
  "$2" & pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null || true" EXIT
  for _ in $(seq 1 100); do
    if xwininfo -root -tree | grep -q "\"Corvanta 1.1.1.42\""; then
      sleep 1 # let it paint
      import -window root "$3"
      exit 0
    fi
    kill -0 $pid 2>/dev/null || { echo "smoke: the program ended early" >&2; exit 1; }
    sleep 0.2
  done
  echo "smoke: no main window within 20 s" >&2
  exit 1
' smoke "$scratch/work" "$program" "$shot"

# A blank screen has one colour; the window's toolbar, tree and grid give many.
colours=$(identify -format '%k' "$shot")
echo "smoke: screenshot $shot with $colours colours"
[[ $colours -gt 8 ]]
