#!/bin/bash
# Runs every fuzz target of a libFuzzer build (AURIVA_FUZZ) side by side for
# the same time, at most JOBS at once. Each grows a working corpus of its own
# in the build tree from the seeds in the source tree; what it finds goes to
# BUILD/fuzz/findings/TARGET/. A finding, once fixed, is copied into
# tests/fuzz/corpus/TARGET/ so that the replay runs it from then on.
# usage: run-fuzz.sh BUILD SECONDS [JOBS] [TARGET...]
set -u
build=$1 seconds=$2 jobs=${3:-4}
shift 3 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/bin/fuzz_*; do targets+=("${f##*/fuzz_}"); done
fi
export LSAN_OPTIONS=suppressions=$here/../support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
run() {
  t=$1
  mkdir -p "$build/fuzz/corpus/$t" "$build/fuzz/findings/$t"
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$t/" \
    "$build/fuzz/corpus/$t" "$here/corpus/$t" > "$build/fuzz/$t.log" 2>&1
  echo "$t: exit $?, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz/$t.log" | tail -1 | cut -d' ' -f2) executions, $(ls "$build/fuzz/findings/$t" | wc -l) findings"
}
export -f run
export build seconds here
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'
