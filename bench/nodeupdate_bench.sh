#!/usr/bin/env bash
# nodeupdate applying a difference file to a large nodelist (about 100 MB),
# side by side with cp of the same list as the floor.
#
#   bench/nodeupdate_bench.sh [build-dir] [megabytes] [runs]
#
# The difference file changes one line in fifty, drops one in a thousand and
# adds one in five thousand; the list written is compared with the one
# expected. Where zip is installed, the same step is timed once more with
# the difference file packed as NODEDIFF.Z08. Each run of nodeupdate is
# taken in turn with a cp of the list, `runs` times (7 unless told), and
# the medians are reported with the smallest and the largest; files in the
# page cache; nproc is reported with the figures (taskset in front of the
# script measures fewer cores). The files live in a temporary directory that
# is removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-100}
runs=${3:-7}
nodeupdate=$build/nodeupdate/nodeupdate
lists=$build/bench/nodeupdate_bench_lists
for p in "$nodeupdate" "$lists"; do
  [ -x "$p" ] || { echo "no $p (build first)" >&2; exit 1; }
done
. "$(dirname "$0")/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/nodeupdate_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$lists" . "$mb"
bytes=$(stat -c %s NODELIST.001)
echo "input: $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB list of $(wc -l < NODELIST.001) lines," \
     "difference file of $(wc -l < NODEDIFF.008) lines; nproc $(nproc)"

# One timed run of a command after a clean-up command: "microseconds peak-KiB".
timed() {
  eval "$1"
  shift
  run_timed mem.txt "$@"
}

# Runs of cp and of nodeupdate taken in turn; each column's median, the
# smallest and the largest in seconds, and the peak memory of its first run.
: > cp.t; : > nu.t
in_turn() {
  local i us m
  for ((i = 0; i < runs; i++)); do
    read -r us m < <(timed "rm -f copy.001" cp NODELIST.001 copy.001)
    echo "$us" >> cp.t; [ "$i" -gt 0 ] || cp_m=$m
    read -r us m < <(timed "rm -f NODELIST.008" "$nodeupdate" --dir .)
    echo "$us" >> nu.t; [ "$i" -gt 0 ] || nu_m=$m
  done
  rm -f copy.001
}
column() { echo "$(seconds "$(median < "$1")" 3) $(seconds "$(smallest < "$1")" 3) $(seconds "$(largest < "$1")" 3)"; }

cat NODELIST.001 NODEDIFF.008 > /dev/null  # into the page cache
in_turn
read -r cp_t cp_lo cp_hi < <(column cp.t)
read -r nu_t nu_lo nu_hi < <(column nu.t)
cmp -s NODELIST.008 EXPECTED.008 || { echo "NODELIST.008 is not the list expected" >&2; exit 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
nu_ratio=$(ratio "$nu_t" "$cp_t")
zip_t=""
if command -v zip > /dev/null; then
  zip -q -j NODEDIFF.Z08 NODEDIFF.008 && mv NODEDIFF.008 raw.008
  zip_bytes=$(stat -c %s NODEDIFF.Z08)
  : > cp.t; : > nu.t
  in_turn
  read -r zcp_t _ _ < <(column cp.t)
  read -r zip_t zip_lo zip_hi < <(column nu.t)
  zip_m=$nu_m
  cmp -s NODELIST.008 EXPECTED.008 || { echo "NODELIST.008 (from NODEDIFF.Z08) is not the list expected" >&2; exit 1; }
fi

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", b / 1e6 / t; else print "inf" }'; }
echo "medians of $runs runs each, taken in turn"
printf '%-11s %9s %9s %15s %11s\n' "" seconds "MB/s" "range" "peak KiB"
printf '%-11s %9s %9s %15s %11s\n' cp "$cp_t" "$(rate "$cp_t")" "$cp_lo-$cp_hi" "$cp_m"
printf '%-11s %9s %9s %15s %11s\n' nodeupdate "$nu_t" "$(rate "$nu_t")" "$nu_lo-$nu_hi" "$nu_m"
if [ -n "$zip_t" ]; then
  printf '%-11s %9s %9s %15s %11s   (NODEDIFF.Z08, %s bytes; cp %s s in the same runs)\n' nodeupdate "$zip_t" \
    "$(rate "$zip_t")" "$zip_lo-$zip_hi" "$zip_m" "$zip_bytes" "$zcp_t"
else
  echo "no zip: the step from NODEDIFF.Z08 is not timed"
fi
echo "nodeupdate time / cp time: ${nu_ratio}x$([ -n "$zip_t" ] && echo "; from NODEDIFF.Z08 $(ratio "$zip_t" "$zcp_t")x")"
