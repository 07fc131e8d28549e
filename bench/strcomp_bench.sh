#!/usr/bin/env bash
# STRCOMP throughput and peak memory on a large generated definition file,
# side by side with cp of the same file as the floor.
#
#   bench/strcomp_bench.sh [build-dir] [megabytes]
#
# Goals: peak memory under 8 MiB whatever the input size, and a run time
# within 2x of cp's (medians of RUNS runs, 5 unless set, each program in turn
# with cp of the same file), with CR LF line ends and with LF alone. nproc
# is reported with the figures. The generated files live in a temporary directory that
# is removed at the end.
set -euo pipefail

build=${1:-build}
megabytes=${2:-100}
strcomp=$(cd "$build" && pwd)/strcomp/strcomp
[ -x "$strcomp" ] || { echo "no strcomp in $build/strcomp (build first)" >&2; exit 2; }
. "$(dirname "$0")/timing.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/strcomp_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Definitions of known and (twice as many) unknown names; bodies of 1 to 40
# lines with ANSI colour sequences, some lines joined with @@@, comments
# between definitions. CR LF line ends.
awk -v target=$((megabytes * 1000 * 1000)) '
BEGIN {
  split("LOGON_NAME_ONLY CHAT_BELL MENU_ERROR FILE_LIST_FILES USER_PASSWORD " \
        "TIME_OUT SCREEN_PAUSE LOGON_PASSWORD VOTING_THANK_YOU SYSOP_WAIT", known, " ")
  esc = sprintf("%c", 27)
  text = "The quick brown fox jumps over the lazy dog while the sysop reads mail"
  srand(42)
  size = 0; n = 0; headers = 0; unknown = 0
  while (size < target) {
    n++
    if (n % 3 == 0) { name = known[1 + n % 10] } else { name = "OLD_BOARD_STRING_" n; unknown++ }
    line = "; definition " n " follows"
    printf "%s\r\n", line; size += length(line) + 2
    line = (n % 7 == 0 ? "*!" : "*") name
    printf "%s\r\n", line; size += length(line) + 2; headers++
    lines = 1 + int(rand() * 40)
    for (i = 0; i < lines; i++) {
      line = esc "[1;3" (i % 8) "m" substr(text, 1 + int(rand() * 20)) esc "[0m"
      if (i % 5 == 4) line = line "@@@"
      printf "%s\r\n", line; size += length(line) + 2
    }
    printf "*\r\n"; size += 3
  }
  printf "%d definitions, %d of unknown names\n", headers, unknown > "/dev/stderr"
}' > MSTRMSG.TXT 2> gen.log
: > MSTRDEF.TXT
bytes=$(stat -c %s MSTRMSG.TXT)
mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
echo "input: $mb MB definition file, $(cat gen.log); nproc $(nproc); medians of ${RUNS:-5} runs, each in turn with cp"

runs=${RUNS:-5}
# One run: wall seconds and peak KiB.
once() {
  local us m
  read -r us m < <(run_timed "$work/mem.txt" "$@")
  echo "$(seconds "$us" 4) $m"
}
# Runs cp of the definition file in DIR and the command in turn, $runs times
# each; prints the median seconds of cp, of the command, and the command's
# largest peak KiB. cp writes a new copy each time; the command replaces the
# data file of its run before, unless FRESH=1 removes it first (untimed).
measure() {
  local dir=$1 t m cp_ts=() ts=() ms=()
  shift
  for ((i = 0; i < runs; i++)); do
    read -r t m < <(once cp "$dir/MSTRMSG.TXT" "$work/copy.txt"); cp_ts+=("$t")
    rm -f "$work/copy.txt"
    [ "${FRESH:-0}" = 1 ] && rm -f "$dir/MSTRMSG.DAT"
    read -r t m < <(once "$@"); ts+=("$t"); ms+=("$m")
  done
  echo "$(printf '%s\n' "${cp_ts[@]}" | median) $(printf '%s\n' "${ts[@]}" | median) $(printf '%s\n' "${ms[@]}" | largest)"
}

cat MSTRMSG.TXT > /dev/null  # into the page cache for both
read -r cp_t sc_t sc_m < <(measure "$work" "$strcomp")
out=$(stat -c %s MSTRMSG.DAT)

# The same definitions saved with LF line ends, as a Linux editor saves them:
# the reader looks through the file once for a carriage return before it
# reads it by its line feeds. The data file must come out the same.
mkdir lf
tr -d '\r' < MSTRMSG.TXT > lf/MSTRMSG.TXT
: > lf/MSTRDEF.TXT
cat lf/MSTRMSG.TXT > /dev/null
read -r lf_cp_t lf_t lf_m < <(measure "$work/lf" env -C lf "$strcomp")
cmp -s MSTRMSG.DAT lf/MSTRMSG.DAT || { echo "the LF copy gave another data file" >&2; exit 1; }

# Like for like with cp, which writes a new file: strcomp with no data file
# there before it. Replacing a file on ext4 starts the new file's writeback
# at the rename (so that a power cut leaves the old or the new file whole),
# a cost cp onto a new name does not pay.
read -r fr_cp_t fr_t fr_m < <(FRESH=1 measure "$work" "$strcomp")

# strcomp --check over the same definitions: it notes every unknown name
# (two thirds of the headers) on standard error, and writes no data file.
read -r ck_cp_t ck_t ck_m < <(measure "$work" sh -c '"$0" --check 2>/dev/null || [ $? -eq 1 ]' "$strcomp")

rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", b / 1e6 / t; else print "inf" }'; }
printf '%-10s %9s %9s %11s\n' "" seconds "MB/s" "peak KiB"
printf '%-10s %9s %9s\n' cp "$cp_t" "$(rate "$cp_t")"
printf '%-10s %9s %9s %11s\n' strcomp "$sc_t" "$(rate "$sc_t")" "$sc_m"
printf '%-10s %9s %9s %11s\n' "strcomp LF" "$lf_t" "$(rate "$lf_t")" "$lf_m"
printf '%-10s %9s %9s %11s\n' "new file" "$fr_t" "$(rate "$fr_t")" "$fr_m"
printf '%-10s %9s %9s %11s\n' "--check" "$ck_t" "$(rate "$ck_t")" "$ck_m"
echo "data file written: $(awk -v b="$out" 'BEGIN { printf "%.1f", b / 1e6 }') MB"
ratio=$(awk -v a="$sc_t" -v b="$cp_t" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
echo "strcomp time / cp time: ${ratio}x (goal: 2x or less)"
lf_ratio=$(awk -v a="$lf_t" -v b="$lf_cp_t" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
echo "strcomp on the LF copy / cp time: ${lf_ratio}x (the same data file)"
fr_ratio=$(awk -v a="$fr_t" -v b="$fr_cp_t" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }')
echo "strcomp writing a new data file / cp time: ${fr_ratio}x (like for like)"
if [ "$sc_m" -lt 8192 ] && [ "$lf_m" -lt 8192 ]; then verdict=met; else verdict=MISSED; fi
echo "strcomp peak memory: $sc_m KiB (goal: under 8192 KiB, $verdict)"
