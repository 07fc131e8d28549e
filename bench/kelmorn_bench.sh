#!/usr/bin/env bash
# KELMORN on a synthetic nodelist of at least 100 MB, without a terminal,
# side by side with `wc -l` on the same file as the floor.
#
#   bench/kelmorn_bench.sh [build-dir] [megabytes]
#
# Goals: KELMORN within 5x the time of `wc -l`; peak memory under
# 16 MiB + 2 x the size of KELMORN.DAT.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mb=${2:-110}
kelmorn=$build/kelmorn/kelmorn
[ -x "$kelmorn" ] || { echo "no kelmorn program at $kelmorn (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmorn_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

"$root/bench/synthetic_nodelist.sh" "$mb" > NODELIST.123
printf 'COST 50 300\r\n1-1 10\r\n1-2 20\r\n1-3 30\r\n2- 120\r\n3-1 150\r\n3-2 160\r\nEND\r\n' > COST.CFG

bytes=$(stat -c %s NODELIST.123)
lines=$(wc -l < NODELIST.123)
echo "nodelist: $bytes bytes, $lines lines"

# Warm the page cache, then time each program three times and keep the best.
cat NODELIST.123 > /dev/null
best() { sort -n | head -1; }
now() { date +%s%N; }
wc_times=() k_times=() k_rss=() k_cpu=()
for i in 1 2 3; do
  t0=$(now); wc -l NODELIST.123 > /dev/null; t1=$(now)
  wc_times+=("$(( (t1 - t0) / 1000 ))")
  t0=$(now)
  /usr/bin/time -f '%M %U %S' -o k.time "$kelmorn" COST.CFG < /dev/null > /dev/null 2> k.err
  t1=$(now)
  k_times+=("$(( (t1 - t0) / 1000 ))")
  read -r rss user sys < k.time
  k_rss+=("$rss")
  k_cpu+=("$(( (t1 - t0) / 1000 )) $user $sys")
done
wc_best=$(printf '%s\n' "${wc_times[@]}" | best)
k_best=$(printf '%s\n' "${k_times[@]}" | best)
rss_max=$(printf '%s\n' "${k_rss[@]}" | sort -n | tail -1)
index=$(stat -c %s KELMORN.DAT)
limit_kib=$(( 16 * 1024 + 2 * index / 1024 ))

echo "KELMORN.DAT: $index bytes, $((index / 12)) records"
awk -v k="$k_best" -v w="$wc_best" -v b="$bytes" 'BEGIN {
  printf "wc -l:   %.3f s (%.0f MB/s)\n", w / 1e6, b / w
  printf "kelmorn: %.3f s (%.0f MB/s)\n", k / 1e6, b / k
  printf "ratio:   %.1fx wc -l (goal: within 5x)\n", k / w
}'
echo "memory:  ${rss_max} KiB (goal: under ${limit_kib} KiB = 16 MiB + 2 x index)"
# User and system time of the fastest run: the program's own work against
# the kernel's (reading the nodelist, writing and re-reading the index).
printf '%s\n' "${k_cpu[@]}" | sort -n | head -1 | awk '{ printf "cpu:     %.2f s user, %.2f s system (fastest run)\n", $2, $3 }'
