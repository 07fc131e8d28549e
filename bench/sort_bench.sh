#!/usr/bin/env bash
# Speed and peak memory of the record sort engine and of KELMORN's index sort
# pass on generated 12-byte index records (not a test).
#
#   bench/sort_bench.sh [build-dir] [records]
#
# Goals: well under a second per million records in memory; the sort pass's
# peak memory under 16 MiB plus twice the index size. Needs a built tree
# (bench/sort_bench) and /usr/bin/time. Work files live in a temporary
# directory that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
records=${2:-3000000}
bench="$build/bench/sort_bench"
[ -x "$bench" ] || { echo "no bench/sort_bench in $build (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sort_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cd "$work"
echo "nproc: $(nproc)"
for mode in memory generic runs pass scanned mixed; do
  /usr/bin/time -f "         peak memory %M KiB" "$bench" "$mode" "$records" 2>&1
done
