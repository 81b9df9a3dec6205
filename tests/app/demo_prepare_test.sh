#!/usr/bin/env bash
# The demonstration's preparation (run-demo.sh --prepare, without the program): the emulated
# logger holds the track, and every club of the work folder's list has a readable club file, in
# a fresh folder and in one prepared by an earlier version (a list, no club files).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "demo: $*" >&2
  failures=$((failures + 1))
}

# case name | List.clubs written before (empty: none) | clubs the list holds
cases=(
  "fresh||3"
  "earlier list without club files|Driver\r\n\r\nWedge\r\nPutter|4"
  "list of lone CR ending in a break|Driver\rPutter\r|2"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name list clubs <<< "$entry"
  run="$scratch/$name"
  if [[ -n $list ]]; then
    mkdir -p "$run/work/Clubs"
    printf "$list" > "$run/work/List.clubs"
    printf 'kept' > "$run/work/Clubs/1.bin" # a club file of the user's
  fi
  "$root/scripts/run-demo.sh" --prepare "$run"

  [[ -s $run/logger/memory.tlg && -s $run/logger/capacity ]] || fail "$name: no logger"
  for ((n = 1; n <= clubs; n++)); do
    club="$run/work/Clubs/$n.bin"
    if [[ ! -f $club || ! -r $club || ! -s $club ]]; then
      fail "$name: club $n has no readable club file"
    elif [[ -z $list || $n -gt 1 ]] && [[ $(stat -c %s "$club") -ne 256 ]]; then
      fail "$name: club $n's file is not 256 bytes"
    fi
  done
  [[ ! -e $run/work/Clubs/$((clubs + 1)).bin ]] || fail "$name: a club file beyond the list"
  [[ -z $list || $(cat "$run/work/Clubs/1.bin") = kept ]] || fail "$name: a club file replaced"
done

# A second preparation keeps what is there.
before=$(cd "$scratch/fresh" && find . -type f -exec md5sum {} + | sort)
"$root/scripts/run-demo.sh" --prepare "$scratch/fresh"
after=$(cd "$scratch/fresh" && find . -type f -exec md5sum {} + | sort)
[[ $before = "$after" ]] || fail "a second preparation changed the folder"

[[ $failures -eq 0 ]] && echo "demo: prepared as expected"
