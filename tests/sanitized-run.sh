#!/usr/bin/env bash
# Runs a test under the sanitizers and fails it for any report of theirs, in the test or in any
# program it starts (every report goes to a file of its own here).
# LeakSanitizer's own suppressions forgive a leak when the library they name appears anywhere in
# its stack, so they would also hide a leak of ours made in a slot the library calls. Leaks are
# therefore reported in full and forgiven here only when their stack holds no frame of this
# project and was allocated inside one of the libraries tests/lsan-suppressions.txt names.
# Usage: sanitized-run.sh <source folder> <command> [arguments]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$1
shift
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# A leak no longer ends the program with an error of its own: the check below decides. Any other
# report still ends the program at once (abort).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$logs/report:abort_on_error=1"
export LSAN_OPTIONS="exitcode=0"
status=0
"$@" || status=$?
python3 "$here/sanitizer_reports.py" "$source_dir" "$here/lsan-suppressions.txt" "$logs" ||
  status=1
exit $status
