#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server and runs every suite
# on both backends. This is the command CI runs.
#
#   scripts/test.sh [CTEST ARGS]              build/ as usual
#   scripts/test.sh --sanitize [CTEST ARGS]   build-sanitize/, built with AddressSanitizer and
#                                             UndefinedBehaviorSanitizer (g++'s own); any
#                                             report, of a suite or of a program it starts,
#                                             fails the suite (tests/sanitize/run-suite.sh)
#
# A full ordinary run (no CTEST ARGS) ends with the fuzz targets, 30 seconds each
# (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
builddir=build
# CTest's limit per suite; sanitized programs run several times slower
timeout=600
if [ "${1:-}" = "--sanitize" ]; then
  shift
  builddir=build-sanitize
  timeout=3600
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  # line tables (-g1) are all a report's stack needs, and the build is far shorter
  cmake -S . -B "$builddir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQUENLO_SANITIZE=ON >/dev/null
  cmake --build "$builddir" --parallel "$(nproc)"
else
  scripts/build.sh
fi

pgdir=$(mktemp -d /tmp/quenlo-pgtest.XXXXXX)
chmod 755 "$pgdir"
trap '"$root"/scripts/pg-test-server.sh stop "$pgdir"; rm -rf "$pgdir"' EXIT
# A server that cannot start stops the run here, with its own words, instead of every
# postgres suite failing on its own.
if ! pg_env=$(scripts/pg-test-server.sh start "$pgdir"); then
  echo "test.sh: the private PostgreSQL test server did not start" >&2
  for log in initdb.log server.log; do
    if [ -f "$pgdir/$log" ]; then
      echo "--- $pgdir/$log" >&2
      cat "$pgdir/$log" >&2
    fi
  done
  exit 1
fi
eval "$pg_env"
export QUENLO_TEST_PG_SOCKET QUENLO_TEST_PG_PORT QUENLO_TEST_PG_USER
# Suites of the postgres backend must run, not skip, here.
export QUENLO_TEST_REQUIRE_PG=1

full_run=0
if [ "$builddir" = build ] && [ $# -eq 0 ]; then
  full_run=1
fi
(cd "$builddir" && ctest --output-on-failure --parallel "$(nproc)" --timeout "$timeout" "$@")
if [ $full_run -eq 1 ]; then
  scripts/fuzz.sh 30
fi
