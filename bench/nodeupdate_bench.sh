#!/usr/bin/env bash
# nodeupdate applying a difference file to a large nodelist (about 100 MB),
# side by side with cp of the same list as the floor.
#
#   bench/nodeupdate_bench.sh [build-dir] [megabytes]
#
# The difference file changes one line in fifty, drops one in a thousand and
# adds one in five thousand; the list written is compared with the one
# expected. Where zip is installed, the same step is timed once more with
# the difference file packed as NODEDIFF.Z08. Best of three runs each, files
# in the page cache; nproc is reported with the figures. The files live in a temporary directory that is
# removed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-100}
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

# One timed run of a command after a clean-up command: "seconds peak-KiB".
timed() {
  eval "$1"
  shift
  local us m
  read -r us m < <(run_timed mem.txt "$@")
  echo "$(seconds "$us" 3) $m"
}
best_of_three() { for _ in 1 2 3; do timed "$@"; done | sort -n | head -1; }

cat NODELIST.001 NODEDIFF.008 > /dev/null  # into the page cache
read -r cp_t cp_m < <(best_of_three "rm -f copy.001" cp NODELIST.001 copy.001)
rm -f copy.001
read -r nu_t nu_m < <(best_of_three "rm -f NODELIST.008" "$nodeupdate" --dir .)
cmp -s NODELIST.008 EXPECTED.008 || { echo "NODELIST.008 is not the list expected" >&2; exit 1; }
zip_t=""
if command -v zip > /dev/null; then
  zip -q -j NODEDIFF.Z08 NODEDIFF.008 && mv NODEDIFF.008 raw.008
  zip_bytes=$(stat -c %s NODEDIFF.Z08)
  read -r zip_t zip_m < <(best_of_three "rm -f NODELIST.008" "$nodeupdate" --dir .)
  cmp -s NODELIST.008 EXPECTED.008 || { echo "NODELIST.008 (from NODEDIFF.Z08) is not the list expected" >&2; exit 1; }
fi

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", b / 1e6 / t; else print "inf" }'; }
printf '%-11s %9s %9s %11s\n' "" seconds "MB/s" "peak KiB"
printf '%-11s %9s %9s %11s\n' cp "$cp_t" "$(rate "$cp_t")" "$cp_m"
printf '%-11s %9s %9s %11s\n' nodeupdate "$nu_t" "$(rate "$nu_t")" "$nu_m"
if [ -n "$zip_t" ]; then
  printf '%-11s %9s %9s %11s   (NODEDIFF.Z08, %s bytes)\n' nodeupdate "$zip_t" "$(rate "$zip_t")" "$zip_m" "$zip_bytes"
else
  echo "no zip: the step from NODEDIFF.Z08 is not timed"
fi
echo "nodeupdate time / cp time: $(awk -v a="$nu_t" -v b="$cp_t" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')x"
