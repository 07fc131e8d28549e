#!/usr/bin/env bash
# Speed and peak memory of the record sorter and of KELMORN's index sort
# pass on generated 12-byte index records (not a test).
#
#   bench/sort_bench.sh [build-dir] [records] [runs]
#
# Goals: well under a second per million records in memory; the sort pass's
# peak memory under 16 MiB plus twice the index size. Each mode runs `runs`
# times (5 unless given, made odd); the line shown is the run of the median
# time as the program measures it (without making the records for the pass),
# with the largest peak memory of all runs (GNU time). nproc is reported with
# the figures. Needs a built tree (bench/sort_bench) and /usr/bin/time. Work
# files live in a temporary directory that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
records=${2:-3000000}
runs=${3:-5}
[ $((runs % 2)) = 1 ] || runs=$((runs + 1))
bench="$build/bench/sort_bench"
[ -x "$bench" ] || { echo "no bench/sort_bench in $build (build first)" >&2; exit 2; }
. "$root/bench/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/sort_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cd "$work"
echo "nproc: $(nproc)   runs: $runs (the run of the median time)"
for mode in memory runs pass scanned mixed; do
  lines=() peaks=()
  for ((i = 0; i < runs; i++)); do
    # The program's own line, which run_timed would drop, goes to line.out.
    read -r _ m < <(run_timed "$work/time.out" sh -c 'exec "$0" "$@" > line.out' "$bench" "$mode" "$records")
    lines+=("$(cat "$work/line.out")") peaks+=("$m")
  done
  # The fourth field is the time the program measured.
  printf '%s\n' "${lines[@]}" | sort -g -k4,4 | sed -n "$(((runs + 1) / 2))p"
  echo "         peak memory $(printf '%s\n' "${peaks[@]}" | largest) KiB"
done
