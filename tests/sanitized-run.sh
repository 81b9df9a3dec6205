#!/usr/bin/env bash
# Runs a test under the sanitizers and judges their reports, in the test and in any program it
# starts: every report (the address sanitizer's, LeakSanitizer's, UBSan's) goes to a file of its
# own in a folder that tests/sanitizer_reports.py reads after the test. Each report fails the
# test, and so does a report file left empty or cut short (the program could not write it), but
# for one kind: a leak whose stack holds no frame of ours and passes through a library listed in
# tests/lsan-suppressions.txt is forgiven.
# LeakSanitizer's own suppressions are not used: they forgive a leak when the library they name
# appears anywhere in its stack, so they would also hide a leak of ours made in a slot the
# library calls.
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
# GCC's UBSan runtime takes this through tests/UbsanReportPath.cpp, linked into our programs.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$logs/ubsan"
status=0
"$@" || status=$?
python3 "$here/sanitizer_reports.py" "$source_dir" "$here/lsan-suppressions.txt" "$logs" ||
  status=1
exit $status
