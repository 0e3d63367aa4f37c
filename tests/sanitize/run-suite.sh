#!/usr/bin/env bash
# Runs one suite of the sanitizer build (scripts/test.sh --sanitize). Every sanitized process
# of the suite -- the suite itself and the quenloctl or quenlo it starts -- writes its reports
# into a folder of this run; any report there fails the suite, whatever the exit codes said,
# so a child's leak or overflow cannot hide behind a test that expected the child to fail.
#
#   tests/sanitize/run-suite.sh SUITE [ARGS...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
reports=$(mktemp -d "${TMPDIR:-/tmp}/quenlo-sanitize.XXXXXX")
trap 'rm -rf "$reports"' EXIT
log="log_path=$reports/report"
# where tests/sanitize/DeathMark.cpp notes a program a sanitizer stopped
export QUENLO_SANITIZER_MARKS=$reports
# Sanitized programs run several times slower: Qt Test's five-minute limit per test function
# would stop the crash-safety suite's hundred sanitized runs of quenloctl half-way.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1800000}
# Options given by the caller come last and win.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:$log:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0:$log:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/ubsan.supp:$log:${UBSAN_OPTIONS:-}"

"$@"
status=$?
found=0
for f in "$reports"/report.*; do
  [ -e "$f" ] || continue
  found=1
  echo "--- sanitizer report ($(basename "$f"))" >&2
  cat "$f" >&2
done
for f in "$reports"/stopped.*; do
  [ -e "$f" ] || continue
  found=1
  echo "--- a sanitizer stopped $(cat "$f") (pid ${f##*.}); a report above, or on the stderr the" \
    "suite read from it" >&2
done
if [ $found -eq 1 ]; then
  echo "run-suite.sh: the sanitizers reported the faults above" >&2
  exit 1
fi
exit $status
