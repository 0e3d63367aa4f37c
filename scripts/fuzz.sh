#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 30), as many at a time as
# there are processors. Each starts from its seed files in fuzz/corpus/<target>/ and keeps
# what it learns in build-fuzz/corpus/<target>/; a crash, a leak, a hang over 10 seconds or
# undefined behaviour fails the run and leaves the input in build-fuzz/findings/.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# fuzz_xls goes through the separate .xls reader program (quenlo-xls-reader), as the programs
# do; fuzz_xls_file runs the same reader (sheets/XlsFile) in its own process.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_xlsx fuzz_xls fuzz_xls_file fuzz_xls_stream fuzz_ods fuzz_fods fuzz_csv fuzz_report_template fuzz_layout_store fuzz_js_ini)
fi
# line tables are all a sanitizer report needs; -O1 keeps the build short
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DQUENLO_FUZZ=ON >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/findings build-fuzz/logs
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run() {
  local t=$1
  mkdir -p "build-fuzz/corpus/$t"
  if "build-fuzz/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"build-fuzz/logs/$t.log" 2>&1; then
    echo "$t: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "build-fuzz/logs/$t.log" | tail -1)"
  else
    echo "$t: FAILED, see build-fuzz/logs/$t.log"
    tail -40 "build-fuzz/logs/$t.log"
    return 1
  fi
}
status=0
pids=()
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do
  wait "$p" || status=1
done
exit $status
