#!/usr/bin/env bash
# nodecoord writing the difference file between two large nodelists (about
# 100 MB each) that differ in a tenth of their lines, side by side with
# `wc -l` of the two lists as the floor.
#
#   bench/nodecoord_bench.sh [build-dir] [megabytes] [runs]
#
# The new list changes one line in twenty, drops one in forty, adds one in
# forty and moves a run of 40 lines every 20,000 (bench/nodecoord_bench_lists).
# The difference file written is applied by nodeupdate and the list it
# gives compared with the new one. Files in the page cache; the commands
# taken in turn `runs` times (default 5), the median of each reported with
# its peak memory; nproc and the load are reported with the figures. The
# files live in a temporary directory that is removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-100}
runs=${3:-5}
nodecoord=$build/nodecoord/nodecoord
nodeupdate=$build/nodeupdate/nodeupdate
lists=$build/bench/nodecoord_bench_lists
for p in "$nodecoord" "$nodeupdate" "$lists"; do
  [ -x "$p" ] || { echo "no $p (build first)" >&2; exit 1; }
done
. "$(dirname "$0")/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/nodecoord_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$lists" . "$mb"
lines_old=$(wc -l < NODELIST.001)
lines_new=$(wc -l < NODELIST.008)
echo "input: two lists of $(awk -v b="$(stat -c %s NODELIST.001)" 'BEGIN { printf "%.1f", b / 1e6 }') MB," \
     "$lines_old and $lines_new lines; nproc $(nproc); load $(cut -d' ' -f1-3 /proc/loadavg)"

cat NODELIST.001 NODELIST.008 > /dev/null  # into the page cache
: > wc.us
: > coord.us
for ((i = 0; i < runs; i++)); do
  read -r us _ < <(run_timed mem.txt wc -l NODELIST.001 NODELIST.008)
  echo "$us" >> wc.us
  read -r us m < <(run_timed mem.txt "$nodecoord" --diff NODELIST.001 NODELIST.008 --quiet)
  echo "$us" >> coord.us
  echo "$m" >> coord.kib
done
"$nodecoord" --diff NODELIST.001 NODELIST.008 > summary.txt
mkdir apply
mv NODEDIFF.008 apply/
ln NODELIST.001 apply/
"$nodeupdate" --dir apply --quiet
cmp -s apply/NODELIST.008 NODELIST.008 || { echo "the difference file does not give NODELIST.008" >&2; exit 1; }

wc_us=$(median < wc.us)
coord_us=$(median < coord.us)
printf '%-10s %9s %11s\n' "" seconds "peak KiB"
printf '%-10s %9s %11s\n' "wc -l" "$(seconds "$wc_us" 3)" "-"
printf '%-10s %9s %11s\n' nodecoord "$(seconds "$coord_us" 3)" "$(median < coord.kib)"
echo "difference file: $(cut -d' ' -f2- summary.txt); nodeupdate gives NODELIST.008 byte for byte"
echo "nodecoord time / wc -l time: $(awk -v a="$coord_us" -v b="$wc_us" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }')x" \
     "(medians of $runs runs, taken in turn)"
