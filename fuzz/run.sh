#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build (cmake -DAMBREL_FUZZ=ON with
# clang) for a while each and sums up what they did.
#
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET...]
#
# TARGET is a name such as nodelist_scan (all targets when none is given).
# JOBS=n runs n targets at once (default 1). Each target starts from its seed
# corpus (fuzz/corpus/<target>/, never written) and a working corpus kept in
# FUZZ_WORK (default BUILD_DIR/fuzz-work/<target>/), which later runs go on
# from; inputs that fail land there as crash-*, leak-*, timeout-* files.
# Exit status 1 when any target found a failing input.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}"
seconds="${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [TARGET...]}"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
work="${FUZZ_WORK:-$build/fuzz-work}"
jobs="${JOBS:-1}"

run_one() {
  local t="$1" dir="$work/$1"
  mkdir -p "$dir/corpus"
  rm -f "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*
  # The targets end their own runs through aborts; a report of any kind counts.
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" "$here/corpus/$t" \
    >"$dir/log" 2>&1 || true
}

running=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/${t}_fuzz" ] || { echo "no fuzz target $t in $build (configure with -DAMBREL_FUZZ=ON)" >&2; exit 2; }
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %12s %9s %8s  %s\n' target executions exec/s corpus result
for t in "${targets[@]}"; do
  log="$work/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(find "$work/$t/corpus" -type f | wc -l)
  found=$(find "$work/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  result="clean"
  if [ "$found" -gt 0 ] || grep -q -E '^==[0-9]+==ERROR|^SUMMARY|property does not hold' "$log"; then
    result="FAILED (see $log)"
    failed=1
  fi
  printf '%-16s %12s %9s %8s  %s\n' "$t" "${runs:-?}" "$(( ${runs:-0} / seconds ))" "$corpus" "$result"
done
exit "$failed"
