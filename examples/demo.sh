#!/usr/bin/env bash
# Runs nodeupdate, KELMORN and STRCOMP on the bundled sample board, in a scratch copy so
# that the repository stays clean, and looks at what they wrote with
# nodelookup and strdump. Usage: examples/demo.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ambrel-demo.XXXXXX")
cp -r "$here/board" "$work/board"
cp -r "$here/strcomp" "$work/strcomp"

echo "== nodeupdate in $work/board (the nightly job's first step: apply the week's difference files)"
status=0
(cd "$work/board" && "$build/nodeupdate/nodeupdate") || status=$?
echo "exit code $status"
echo

echo "== KELMORN PARSELST.CFG /ZONE=1-2 in $work/board"
status=0
(cd "$work/board" && "$build/kelmorn/kelmorn" PARSELST.CFG /ZONE=1-2) || status=$?
echo "exit code $status"
dat="$work/board/KELMORN.DAT"
if [ -f "$dat" ]; then
  echo "KELMORN.DAT: $(stat -c %s "$dat") bytes"
  echo
  echo "== nodelookup 1:120/0 2:280/101 1:2201 (a host, a node, a net)"
  (cd "$work/board" && "$build/nodelookup/nodelookup" 1:120/0 2:280/101 1:2201) || echo "exit code $?"
  echo
  echo "== nodelookup --stats"
  (cd "$work/board" && "$build/nodelookup/nodelookup" --stats) || echo "exit code $?"
  echo
  echo "== nodelookup --verify --zone 1-2 (the selection KELMORN was given)"
  status=0
  (cd "$work/board" && "$build/nodelookup/nodelookup" --verify --zone 1-2) || status=$?
  echo "exit code $status"
fi

echo
echo "== STRCOMP --check in $work/strcomp (the samples hold a few unknown names on purpose)"
status=0
(cd "$work/strcomp" && "$build/strcomp/strcomp" --check) || status=$?
echo "exit code $status"
echo
echo "== STRCOMP in $work/strcomp"
status=0
(cd "$work/strcomp" && "$build/strcomp/strcomp") || status=$?
echo "exit code $status"
echo
echo "== strdump RSTRCLR.DAT"
(cd "$work/strcomp" && "$build/strdump/strdump" RSTRCLR.DAT) || echo "exit code $?"
echo
echo "== strdump --check on every data file"
for f in MSTRMSG.DAT MSTRCLR.DAT TSTRMSG.DAT RSTRCLR.DAT; do
  status=0
  (cd "$work/strcomp" && "$build/strdump/strdump" --check "$f") || status=$?
  echo "$f: exit code $status"
done
echo
echo "The files stay in $work"
