#!/usr/bin/env bash
# Runs KELMORN and STRCOMP on the bundled sample board, in a scratch copy so
# that the repository stays clean. Usage: examples/demo.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ambrel-demo.XXXXXX")
cp -r "$here/board" "$work/board"
cp -r "$here/strcomp" "$work/strcomp"

echo "== KELMORN PARSELST.CFG /ZONE=1-2 in $work/board"
status=0
(cd "$work/board" && "$build/kelmorn/kelmorn" PARSELST.CFG /ZONE=1-2) || status=$?
echo "exit code $status"
dat="$work/board/KELMORN.DAT"
if [ -f "$dat" ]; then
  echo "KELMORN.DAT: $(stat -c %s "$dat") bytes, $(( $(stat -c %s "$dat") / 12 - 1 )) index records; the first five records:"
  od -A d -t x1 -w12 -N 60 "$dat"
fi

echo
echo "== STRCOMP in $work/strcomp"
status=0
(cd "$work/strcomp" && "$build/strcomp/strcomp") || status=$?
echo "exit code $status"
ls -l "$work/strcomp"/*.DAT
echo
echo "The files stay in $work"
