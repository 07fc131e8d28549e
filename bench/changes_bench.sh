#!/usr/bin/env bash
# What changed from one nodelist to the next (nodelookup --changes OLD NEW):
# on the real week of the shared data (nodelist.362 -> nodelist.003, found
# by name) and on two synthetic lists of about a million entry lines each,
# the second the first with a tenth of its entries' sysops changed, one in
# 97 given a flag, one in 50 dropped and one in 200 added; side by side with
# `wc -l` of the same two files and with the floor of the program started
# and ended without a comparison (nodelookup --version); and the comparison
# alone, in one process, the lists read once (bench/changes_compare.cc).
#
#   bench/changes_bench.sh [build-dir] [megabytes] [runs] [data-dir]
#
# Goals: the real week in a few milliseconds beyond the floor; the
# synthetic pair within a small multiple of `wc -l`. Files in the page
# cache; the commands taken in turn `runs` times (at least 5), the median
# and the fastest of each; the peak memory of one comparison (GNU time).
# nproc and the load are reported with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-72}
runs=${3:-7}
data=${4:-/work/shared/data}
nodelookup=$build/nodelookup/nodelookup
compare=$build/bench/changes_compare
for p in "$nodelookup" "$compare"; do
  [ -x "$p" ] || { echo "no $p (build first)" >&2; exit 1; }
done
. "$root/bench/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/changes_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# med K: the median of column K of the last `fastest`.
med() { median < "$work/times.$1"; }
report() {  # report LABEL K: "median (fastest)" in ms
  printf '%-44s %8.1f ms median, %8.1f ms fastest\n' "$1" "$(awk -v u="$(med "$2")" 'BEGIN { print u / 1000 }')" \
    "$(awk -v u="$(smallest < "$work/times.$2")" 'BEGIN { print u / 1000 }')"
}

echo "nproc $(nproc); load: $(uptime | sed 's/.*load average: //')"

old=$(find "$data" -name nodelist.362 -type f 2>/dev/null | head -n 1)
new=$(find "$data" -name nodelist.003 -type f 2>/dev/null | head -n 1)
if [ -n "$old" ] && [ -n "$new" ]; then
  cat "$old" "$new" > /dev/null
  echo "real week: $(wc -l < "$old") + $(wc -l < "$new") lines, $("$nodelookup" --changes "$old" "$new" | sed -n 2p)"
  fastest '"$nodelookup" --version' 'wc -l "$old" "$new"' '"$nodelookup" --changes "$old" "$new"' \
    '"$nodelookup" --changes --json "$old" "$new"' > /dev/null
  report "nodelookup --version (the floor)" 1
  report "wc -l of the two lists" 2
  report "nodelookup --changes (text)" 3
  report "nodelookup --changes --json" 4
  echo "beyond the floor (medians): text $(( ($(med 3) - $(med 1)) / 1000 )) ms"
  echo "in one process: $("$compare" "$old" "$new" "$((runs * 4))") (goal: a few ms)"
else
  echo "no nodelist.362 and nodelist.003 under $data: the real week left out"
fi

"$root/bench/synthetic_nodelist.sh" "$mb" > OLD.123
awk 'BEGIN { FS = OFS = ","; ORS = "\r\n"; RS = "\r\n" }
  /^\x1a/ { printf "%s", $0; next }
  /^;/ || $1 == "Zone" || $1 == "Region" || $1 == "Host" { print; next }
  { n++
    if (n % 50 == 0) next
    if (n % 10 == 0) $5 = "Another_Sysop"
    if (n % 97 == 0) $0 = $0 ",IBN"
    print
    if (n % 200 == 7) { $2 = 20000 + n % 10000; print } }' OLD.123 > NEW.123
cat OLD.123 NEW.123 > /dev/null
echo "synthetic pair: $(stat -c %s OLD.123) + $(stat -c %s NEW.123) bytes," \
  "$(wc -l < OLD.123) + $(wc -l < NEW.123) lines, $("$nodelookup" --changes OLD.123 NEW.123 | sed -n 2p)"
fastest 'wc -l OLD.123 NEW.123' '"$nodelookup" --changes OLD.123 NEW.123' \
  '"$nodelookup" --changes --json OLD.123 NEW.123' > /dev/null
report "wc -l of the two lists" 1
report "nodelookup --changes (text)" 2
report "nodelookup --changes --json" 3
read -r _ peak < <(run_timed "$work/time.out" "$nodelookup" --changes OLD.123 NEW.123)
echo "in one process: $("$compare" OLD.123 NEW.123 "$runs")"
echo "text against wc -l (medians): $(awk -v a="$(med 2)" -v b="$(med 1)" 'BEGIN { printf "%.1f", a / b }') times;" \
  "peak memory ${peak} KiB"
