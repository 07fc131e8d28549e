#!/usr/bin/env bash
# KELMORN side by side with its floors, in one run, without a terminal:
#  - a synthetic nodelist of 100 MB against `wc -l` of the same file, and
#    the same with /ZONE=2 (one zone of the list's twenty) for the memory a
#    selection keeps;
#  - with --gigabyte also one of 1 GB (made in the temporary directory and
#    removed at the end);
#  - a real 3 MB nodelist (nodelists/spool-fidonet-nodepatch/nodelist.362
#    of the shared data, ../shared/data or --data DIR, where present) with
#    the cost file costfiles/netherl.ctl, against `wc -l` of the list: with
#    a Status.Dat in the current directory, and with none.
# Medians of alternating runs (at least 5), files in the page cache, peak
# memory from GNU time. nproc is printed; KELMORN follows the processors it
# may run on, so `taskset -c 0,1 bench/kelmorn_bench.sh` measures 2 cores.
#
#   bench/kelmorn_bench.sh [build-dir] [--gigabyte] [--runs N] [--megabytes N] [--data DIR]
#
# Goals: at 100 MB within 1.3x `wc -l` on 15 cores, 2.2x on 4, 3x on 2; at
# 1 GB within 1.3x on 15 cores; the real list within 2x with Status.Dat;
# peak memory within 16 MiB + 2 x the size of KELMORN.DAT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
gigabyte=0 runs=5 mb=100 data=$root/../shared/data
while [ $# -gt 0 ]; do
  case $1 in
    --gigabyte) gigabyte=1 ;;
    --runs) runs=$2; shift ;;
    --megabytes) mb=$2; shift ;;
    --data) data=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
[ "$runs" -ge 5 ] || runs=5
build=$(cd "$build" && pwd)
kelmorn=$build/kelmorn/kelmorn
[ -x "$kelmorn" ] || { echo "no kelmorn program at $kelmorn (build first)" >&2; exit 1; }
. "$(dirname "$0")/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmorn_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "nproc: $(nproc)   KELMORN_THREADS: ${KELMORN_THREADS:-unset}   runs: $runs (medians)"

# One run of a command in the current directory: "<microseconds> <peak KiB>".
timed() { run_timed "$work/time.out" "$@" < /dev/null 2> "$work/err.out"; }

# compare LABEL FLOOR-NAME "FLOOR COMMAND" "KELMORN COMMAND": alternating
# runs, then the medians, the ratio and KELMORN's peak memory.
compare() {
  local label=$1 floor_name=$2 floor=$3 program=$4 t m
  local floor_t=() prog_t=() prog_m=()
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(eval "timed $floor"); floor_t+=("$t")
    read -r t m < <(eval "timed $program"); prog_t+=("$t"); prog_m+=("$m")
  done
  f=$(printf '%s\n' "${floor_t[@]}" | median)
  p=$(printf '%s\n' "${prog_t[@]}" | median)
  peak=$(printf '%s\n' "${prog_m[@]}" | largest)
  awk -v l="$label" -v fn="$floor_name" -v f="$f" -v p="$p" 'BEGIN {
    printf "%-22s %-10s %8.1f ms   kelmorn %8.1f ms   %5.2fx\n", l, fn, f / 1000, p / 1000, p / f }'
}

# A synthetic nodelist of $1 MiB: KELMORN against wc -l, and its memory.
synthetic() {
  local size_mb=$1 dir=$work/synthetic_$1
  mkdir -p "$dir"
  "$root/bench/synthetic_nodelist.sh" "$size_mb" > "$dir/NODELIST.123"
  printf 'COST 50 300\r\n1-1 10\r\n1-2 20\r\n1-3 30\r\n2- 120\r\n3-1 150\r\n3-2 160\r\nEND\r\n' > "$dir/COST.CFG"
  cd "$dir"
  cat NODELIST.123 > /dev/null
  local bytes lines
  bytes=$(stat -c %s NODELIST.123)
  lines=$(wc -l < NODELIST.123)
  compare "nodelist ${size_mb} MiB" "wc -l" "wc -l NODELIST.123" "\"$kelmorn\" COST.CFG"
  local index limit
  index=$(stat -c %s KELMORN.DAT)
  limit=$((16 * 1024 + 2 * index / 1024))
  echo "    $bytes bytes, $lines lines, KELMORN.DAT $index bytes ($((index / 12)) records)"
  echo "    peak memory ${peak} KiB (goal: within ${limit} KiB = 16 MiB + 2 x the index)"
  compare "  with /ZONE=2" "wc -l" "wc -l NODELIST.123" "\"$kelmorn\" COST.CFG /ZONE=2"
  index=$(stat -c %s KELMORN.DAT)
  limit=$((16 * 1024 + 2 * index / 1024))
  echo "    KELMORN.DAT $index bytes; peak memory ${peak} KiB (goal: within ${limit} KiB)"
  cd "$work"
  rm -rf "$dir"
}

synthetic "$mb"
[ "$gigabyte" = 1 ] && synthetic 1024

# The real list as a sysop runs it: the board's cost file, Status.Dat in the
# current directory naming the nodelist directory; then with no Status.Dat,
# the nodelist in the current directory (the search lists the program's
# directory and the PATH's for the name in any case). Both against `wc -l`
# of the same file.
real=$data/nodelists/spool-fidonet-nodepatch/nodelist.362
cost=$data/costfiles/netherl.ctl
statusdat=$build/statusdat/statusdat
if [ -f "$real" ] && [ -f "$cost" ] && [ -x "$statusdat" ]; then
  mkdir -p "$work/real/lists" "$work/bare"
  cp "$real" "$work/real/lists/nodelist.362"
  cp "$cost" "$work/real/netherl.ctl"
  "$statusdat" --set "$work/real/lists" --create "$work/real/Status.Dat" > /dev/null
  cp "$real" "$work/bare/nodelist.362"
  cp "$cost" "$work/bare/netherl.ctl"
  cd "$work/real"
  cat lists/nodelist.362 > /dev/null
  compare "real nodelist.362" "wc -l" "wc -l lists/nodelist.362" "\"$kelmorn\" netherl.ctl"
  echo "    $(stat -c %s KELMORN.DAT) bytes of KELMORN.DAT; peak memory ${peak} KiB"
  cd "$work/bare"
  compare "  no Status.Dat" "wc -l" "wc -l nodelist.362" "\"$kelmorn\" netherl.ctl"
  echo "    peak memory ${peak} KiB"
else
  echo "real nodelist: skipped (no $real, $cost or $statusdat)"
fi
