#!/usr/bin/env bash
# nodelookup on nodelists read whole, without an index: a lookup in a list
# of about 3 MB (the size of a weekly FidoNet list), which reads and walks
# the whole list, against the floor of the program started and ended
# without one (nodelookup --version); --export csv and --export json of
# a list of about a million lines, side by side with `wc -l` over the same
# file; and --find, --flag, --export csv and --lint on that list, each the
# median of `runs` runs taken in turn with `wc -l` (goal: at most 3x).
#
#   bench/export_bench.sh [build-dir] [megabytes] [runs]
#
# Goals: the 3 MB list walked in a few milliseconds beyond the floor; a
# million-line list exported in well under a second. Files in the page
# cache; the fastest of `runs` runs each, the commands taken in turn; the
# peak memory of one export (GNU time). nproc is reported with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-70}
runs=${3:-5}
nodelookup=$build/nodelookup/nodelookup
[ -x "$nodelookup" ] || { echo "no $nodelookup (build first)" >&2; exit 1; }
. "$root/bench/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/export_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/bench/synthetic_nodelist.sh" 3 > SMALL.123
"$root/bench/synthetic_nodelist.sh" "$mb" > BIG.123
printf 'COST 50 300\r\n1-1 10\r\n2- 120\r\nEND\r\n' > COST.CFG
cat SMALL.123 BIG.123 > /dev/null
lines=$(wc -l < BIG.123)
entries=$("$nodelookup" --export csv --nodelist BIG.123 | wc -l)
echo "nproc $(nproc); small list $(stat -c %s SMALL.123) bytes, $(wc -l < SMALL.123) lines;" \
  "big list $(stat -c %s BIG.123) bytes, $lines lines, $((entries - 1)) entries"


saved=$runs
runs=$((runs * 20))
read -r floor small < <(fastest '"$nodelookup" --version' '"$nodelookup" --nodelist SMALL.123 1:101/1')
runs=$saved
echo "nodelookup --version:                ${floor} us a start (the floor)"
echo "nodelookup --nodelist SMALL.123 1:101/1: ${small} us, $((small - floor)) us beyond the floor (goal: a few ms)"

read -r wc csv json costed < <(fastest 'wc -l BIG.123' '"$nodelookup" --export csv --nodelist BIG.123' \
  '"$nodelookup" --export json --nodelist BIG.123' '"$nodelookup" --export csv --cost COST.CFG --nodelist BIG.123')
read -r _ peak < <(run_timed "$work/time.out" "$nodelookup" --export json --nodelist BIG.123)
echo "wc -l BIG.123:                         $(seconds "$wc" 3) s"
echo "nodelookup --export csv:               $(seconds "$csv" 3) s (goal: well under 1 s)"
echo "nodelookup --export json:              $(seconds "$json" 3) s, peak memory ${peak} KiB"
echo "nodelookup --export csv --cost:        $(seconds "$costed" 3) s"

# The readers of a list without an index against wc -l, medians in turn.
read -r mwc find flag mcsv lint < <(medians 'wc -l BIG.123' \
  '"$nodelookup" --find Sysop_Name_7 --nodelist BIG.123' '"$nodelookup" --flag V42B --nodelist BIG.123' \
  '"$nodelookup" --export csv --nodelist BIG.123' '"$nodelookup" --lint --nodelist BIG.123 || true')
found=$("$nodelookup" --find Sysop_Name_7 --nodelist BIG.123 | wc -l)
flagged=$("$nodelookup" --flag V42B --nodelist BIG.123 | wc -l)
times() { awk -v a="$1" -v b="$mwc" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }'; }
echo "medians of $runs runs in turn:"
echo "wc -l BIG.123:                         $(seconds "$mwc" 3) s"
echo "nodelookup --find Sysop_Name_7:        $(seconds "$find" 3) s, $(times "$find")x ($found entries)"
echo "nodelookup --flag V42B:                $(seconds "$flag" 3) s, $(times "$flag")x ($flagged entries)"
echo "nodelookup --export csv:               $(seconds "$mcsv" 3) s, $(times "$mcsv")x"
echo "nodelookup --lint:                     $(seconds "$lint" 3) s, $(times "$lint")x"
for what in "--find Sysop_Name_7" "--flag V42B" "--lint"; do
  read -r _ peak < <(run_timed "$work/time.out" "$nodelookup" $what --nodelist BIG.123 || true)
  echo "peak memory of nodelookup $what: ${peak} KiB"
done
