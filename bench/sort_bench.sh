#!/usr/bin/env bash
# Speed and peak memory of the record sort engine and of KELMORN's index sort
# pass on generated 12-byte index records (not a test).
#
#   bench/sort_bench.sh [build-dir] [records]
#
# Goals: well under a second per million records in memory; the sort pass's
# peak memory under 16 MiB plus twice the index size. Needs a built tree
# (libplatform.a, libformats.a, libkelmorn_lib.a) and /usr/bin/time. Work files live in a
# temporary directory that is removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
records=${2:-3000000}
[ -f "$build/kelmorn/libkelmorn_lib.a" ] || { echo "no kelmorn_lib in $build (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sort_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

${CXX:-g++} -std=c++20 -O2 -I"$root" "$root/bench/sort_bench.cc" \
  "$build/kelmorn/libkelmorn_lib.a" "$build/formats/libformats.a" "$build/platform/libplatform.a" \
  -o "$work/sort_bench"

cd "$work"
for mode in memory generic runs pass; do
  /usr/bin/time -f "         peak memory %M KiB" ./sort_bench "$mode" "$records" 2>&1
done
