#!/usr/bin/env bash
# Starts the real program on a virtual X display, in a work folder, runtime folder and settings
# of its own, waits for its main window and checks that a screenshot of the screen is not blank.
# A second run puts a translation file with long captions in the work folder, downloads the
# demonstration track from an emulated logger (Enter, then Escape on the parameters dialog) and
# takes a second screenshot, <screenshot>-translated.png, to look at: every caption whole with
# its glyph and whole date-times in the grid. Each run ends the program with SIGTERM, which it
# takes as a close, and fails unless it then exits with status 0 (a sanitizer's report at exit is
# an error). Waits end on what they wait for; their limits (minutes) only end a hang.
# Usage: smoke_test.sh <program> <screenshot.png>
set -euo pipefail
program=$1
shot=$2
translated_shot=${shot%.png}-translated.png
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/runtime" "$scratch/config"
chmod 700 "$scratch/runtime"

export XDG_RUNTIME_DIR="$scratch/runtime" # its own single-instance lock
export CORVANTA_CONFIG_DIR="$scratch/config"
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM

# Sends SIGTERM to $1, a child of the calling shell, and waits for it to end; one still running
# after 10 minutes (only a hang takes that long) is killed. Returns its status, 1 when killed.
stop() {
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 1 6000); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    echo "smoke: process $1 did not end within 10 minutes of SIGTERM: killed" >&2
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 1
  fi
  wait "$1" 2>/dev/null
}
export -f stop

# Runs a command on a virtual X display of its own. Xvfb picks a free display itself and says
# which once it accepts clients (-displayfd): choosing a number first and starting the server
# after it, as xvfb-run -a does, races with a server of a run just ended that still holds it.
# -noreset: by default the server resets whenever its last client leaves (each xdotool call), and
# a program that connects during a reset is refused ("could not connect to display") on a busy
# machine.
with_display() {
  local said="$scratch/display.$BASHPID"
  rm -f "$said"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$said" 2>"$scratch/xvfb.log" &
  local xvfb=$!
  for _ in $(seq 1 6000); do
    [ -s "$said" ] && break
    kill -0 $xvfb 2>/dev/null || {
      echo "smoke: Xvfb did not start" >&2
      cat "$scratch/xvfb.log" >&2
      return 1
    }
    sleep 0.1
  done
  local status=0
  DISPLAY=":$(head -1 "$said")" "$@" || status=$?
  stop $xvfb || true
  return $status
}

# Runs the program in the work folder $1 and saves a screenshot as $2; with $3 = load it first
# downloads the logger's track.
run() {
  mkdir -p "$1"
  printf 'Driver\nPutter\n' > "$1/List.clubs" # else the golf window reports it missing
  rm -f "$2"
  # shellcheck disable=SC2016
  with_display bash -c '
    cd "$1"
    "$2" & pid=$!
    trap "stop $pid || true" EXIT
    # The window that answers to a title, once it is there (within $2 tenths of a second).
    window() {
      for _ in $(seq 1 "$2"); do
        id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && {
          echo "$id"
          return 0
        }
        kill -0 $pid 2>/dev/null || { echo "smoke: the program ended early" >&2; return 1; }
        sleep 0.1
      done
      return 1
    }
    main=$(window "Corvanta 1\.1\.1\.42" 6000) || { echo "smoke: no main window" >&2; exit 1; }
    if [ "$4" = load ]; then
      # A key sent before the window takes the focus is lost: send it again until it acts.
      for _ in 1 2 3 4 5; do
        xdotool windowfocus "$main"
        sleep 0.3
        xdotool key Return # Download
        dialog=$(window Parameters 300) && break
      done
      [ -n "${dialog:-}" ] || { echo "smoke: Enter opened no parameters dialog" >&2; exit 1; }
      sleep 0.5
      for _ in 1 2 3 4 5; do
        xdotool windowfocus "$dialog" 2>/dev/null || break
        sleep 0.2
        xdotool key Escape # the download goes on however the dialog closes
        for _ in $(seq 1 40); do
          [ -s gps_log.tlg ] && break 2
          sleep 0.1
        done
      done
      for _ in $(seq 1 6000); do
        [ -s gps_log.tlg ] && break
        sleep 0.1
      done
      sleep 1.5 # the tree and the grid fill, for the eye only
    fi
    # A blank screen has one colour; the painted window (toolbar, tree, grid) gives many.
    for _ in $(seq 1 1200); do
      import -window root "$3"
      [ "$(identify -format %k "$3")" -gt 8 ] && break
      sleep 0.5
    done
    status=0
    stop $pid || status=$?
    trap - EXIT
    [ $status -eq 0 ] || { echo "smoke: the program ended with status $status" >&2; exit 1; }
  ' smoke "$1" "$program" "$2" "${3:-}"
  colours=$(identify -format '%k' "$2")
  echo "smoke: screenshot $2 with $colours colours"
  [[ $colours -gt 8 ]]
}

run "$scratch/work" "$shot"

mkdir -p "$scratch/logger" "$scratch/translated"
python3 "$root/scripts/make-demo-log.py" > "$scratch/logger/memory.tlg"
echo 20000 > "$scratch/logger/capacity"
printf '%s\r\n' '[Translations]' \
  'ButtonDownload.Caption=Herunterladen' 'ButtonOpenFile.Caption=Datei oeffnen' \
  'ButtonSaveFile.Caption=Datei speichern' 'ButtonPOI.Caption=Sehenswuerdigkeiten' \
  'ButtonKMZ.Caption=In KMZ umwandeln' 'ButtonGolf.Caption=Golfplatz bearbeiten' \
  '[Messages]' 'ModeGeneral=Allgemein' 'ModeWorking=Arbeit' 'ModeTraveling=Reise' \
  'ModeSport=Sport' > "$scratch/translated/1031.lng"
CORVANTA_LOGGER_DIR="$scratch/logger" LC_ALL=de_DE.UTF-8 \
  run "$scratch/translated" "$translated_shot" load
# The keys reached the program: the download left the log in the work folder.
[[ -s $scratch/translated/gps_log.tlg ]] || { echo "smoke: nothing was downloaded" >&2; exit 1; }
