#!/usr/bin/env bash
# nodebrowse's speed: the time from the program's start to its first screen
# on a real terminal (a pseudo-terminal of 80 x 25: the time until the
# zones view has been written), against the floor of the same program
# started and ended at once (--version), on the 3 MB nodelist.362 where it
# is there and on a synthetic list of about a million entry lines; then
# browse_bench's in-process figures: the first screen's parts and the time
# each kind of key takes to be answered, drawn and rendered (median and
# largest of many presses) on both lists.
#
#   bench/browse_bench.sh [build-dir] [runs] [data-dir]
#
# Goals: the first screen within 50 ms of the start on the 3 MB list, every
# key within 16 ms (one frame) on a million entry lines. Files in the page
# cache; the median of `runs` starts, the lists and the floor taken in turn.
# nproc and the load are reported with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-9}
data=${3:-$root/../shared/data}
nodebrowse=$build/nodebrowse/nodebrowse
bench=$build/bench/browse_bench
for p in "$nodebrowse" "$bench"; do
  [ -x "$p" ] || { echo "no $p (build first)" >&2; exit 1; }
done
. "$root/bench/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/browse_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$root/bench/synthetic_nodelist.sh" 70 > "$work/NODELIST.123"
lists=()
real=$data/nodelists/spool-fidonet-nodepatch/nodelist.362
[ -f "$real" ] && lists+=("$real")
lists+=("$work/NODELIST.123")

# first_screen ARGS...: microseconds from the start of nodebrowse on a
# pseudo-terminal until it has written its first screen (the zones view's
# header, or the version line), then q.
first_screen() {
  python3 - "$nodebrowse" "$@" <<'PY'
import os, pty, sys, time, fcntl, termios, struct, select
argv = sys.argv[1:]
t0 = time.monotonic_ns()
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    os.environ.update({"TERM": "xterm-256color", "LANG": "C.UTF-8"})
    os.execv(argv[0], argv)
seen = b""
want = b"nodebrowse " if "--version" in argv else b"Zones of"
while want not in seen:
    r, _, _ = select.select([fd], [], [], 10)
    if not r:
        sys.exit("no first screen")
    seen += os.read(fd, 65536)
t1 = time.monotonic_ns()
os.write(fd, b"q")
try:
    while os.read(fd, 65536):
        pass
except OSError:
    pass
os.waitpid(pid, 0)
print((t1 - t0) // 1000)
PY
}

echo "nproc $(nproc); load $(cut -d' ' -f1-3 /proc/loadavg)"
for list in "${lists[@]}"; do
  : > "$work/floor" ; : > "$work/first"
  for ((i = 0; i < runs; i++)); do
    first_screen --version >> "$work/floor"
    first_screen --nodelist "$list" >> "$work/first"
  done
  echo "$(basename "$list") ($(stat -c %s "$list") bytes): first screen $(seconds "$(median < "$work/first")" 3) s" \
       "from the start (median of $runs; floor, start to --version: $(seconds "$(median < "$work/floor")" 3) s)"
done
for list in "${lists[@]}"; do
  "$bench" "$list" 50
done
