#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only the missing ones.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/debian-packages.txt" | tr -s ' \t' '\n' | sed '/^$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Another set-up run or the system's own updates may hold the package manager's locks. apt-get
# waits for the dpkg lock itself when told to, but not for the package lists' lock, so a run that
# fails on a lock is tried again until that lock is free.
lock_wait_seconds=3600
apt_get() {
  local deadline=$((SECONDS + lock_wait_seconds)) log
  log=$(mktemp)
  while true; do
    local status=0
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=$lock_wait_seconds "$@" 2>"$log" || status=$?
    cat "$log" >&2
    if [ $status -eq 0 ]; then
      rm -f "$log"
      return 0
    fi
    if ! grep -q 'Could not get lock' "$log" || [ $SECONDS -ge $deadline ]; then
      rm -f "$log"
      return 1
    fi
    echo "Waiting for the package manager's lock..." >&2
    sleep 5
  done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
