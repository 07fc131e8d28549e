#!/usr/bin/env bash
# One address looked up by nodelookup in the index of a nodelist of about a
# million records, against the floor of the same program started and ended
# without a lookup (nodelookup --version): the difference is the lookup's
# own time (opening the index, mapping the zone number to its ordinal, the
# binary search, reading the nodelist line).
#
#   bench/lookup_bench.sh [build-dir] [megabytes] [runs]
#
# Goal: under 1 ms beyond process start. Files in the page cache; the
# fastest of `runs` starts each, the commands taken in turn, and the peak
# memory of one lookup (GNU time). nproc is reported with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-70}
runs=${3:-200}
kelmorn=$build/kelmorn/kelmorn
nodelookup=$build/nodelookup/nodelookup
for p in "$kelmorn" "$nodelookup"; do
  [ -x "$p" ] || { echo "no $p (build first)" >&2; exit 1; }
done
. "$root/bench/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/lookup_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/bench/synthetic_nodelist.sh" "$mb" > NODELIST.123
printf 'COST 50 300\r\n1-1 10\r\n2- 120\r\nEND\r\n' > COST.CFG
"$kelmorn" COST.CFG < /dev/null > /dev/null 2>&1
# The board's Status.Dat names this directory as the nodelist directory, as
# on a board where nodelookup runs in the directory of KELMORN.DAT; a
# directory beside it has the index alone, without a Status.Dat.
printf '%6253s' '' | tr ' ' '\0' > Status.Dat
printf '\001.' | dd of=Status.Dat bs=1 seek=1025 conv=notrunc status=none
mkdir nostatus && ln KELMORN.DAT NODELIST.123 nostatus/
"$nodelookup" --stats --json > stats.json
records=$(head -1 stats.json | sed 's/.*"records":\([0-9]*\).*/\1/')
zones=$(grep -c '"ordinal"' stats.json)
# A node of the last zone but one, so that most zone ordinals are tried.
address="$((zones - 1)):2015/33"
"$nodelookup" "$address" > answer.txt
echo "index: $records records in $zones zones; nodelist $(stat -c %s NODELIST.123) bytes; nproc $(nproc)"
echo "looked up: $(cut -c1-60 answer.txt)"

cat KELMORN.DAT NODELIST.123 > /dev/null
net=${address%/*}
entries=$("$nodelookup" "$net" | wc -l)
read -r floor lookup netlist nostatus < <(fastest '"$nodelookup" --version' '"$nodelookup" "$address"' \
  '"$nodelookup" "$net"' 'cd nostatus && "$nodelookup" "$address"; cd ..')
echo "nodelookup --version:    ${floor} us a start (the floor)"
read -r _ peak < <(run_timed "$work/time.out" "$nodelookup" "$address")
echo "nodelookup $address:  ${lookup} us, $((lookup - floor)) us beyond the floor (goal: under 1000), peak memory ${peak} KiB"
echo "nodelookup $net ($entries entries): ${netlist} us, $((netlist - floor)) us beyond the floor"
echo "the same lookup without a Status.Dat in the current directory (searched beside the program and along"
echo "PATH, every directory listed for a name in any letter case): ${nostatus} us, $((nostatus - floor)) us beyond the floor"
