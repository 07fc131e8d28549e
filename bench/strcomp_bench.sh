#!/usr/bin/env bash
# STRCOMP throughput and peak memory on large generated definition files,
# side by side with cp of the same file as the floor.
#
#   bench/strcomp_bench.sh [build-dir] [megabytes]
#
# Two mixes of lines, each with CR LF line ends and with LF alone, each run
# with a data file there before and with none:
#  - the sparse mix: two thirds of the names unknown, so most bodies are
#    passed over unread;
#  - the board's mix: nine names in ten known, short bodies of 1 to 6 lines,
#    a fifth of the body lines ending in "@@@", blank and comment lines
#    between the definitions, as in the definition files of examples/strcomp.
# Goals: peak memory under 8 MiB whatever the input size; the sparse mix
# within 1.3x of cp's time, the board's mix within 1.5x (medians of RUNS
# runs, 5 unless set, each program in turn with cp of the same file). nproc
# is reported with the figures. The generated files live in a temporary
# directory that is removed at the end.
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
read -r lffr_cp_t lffr_t lffr_m < <(FRESH=1 measure "$work/lf" env -C lf "$strcomp")

# strcomp --check over the same definitions: it notes every unknown name
# (two thirds of the headers) on standard error, and writes no data file.
read -r ck_cp_t ck_t ck_m < <(measure "$work" sh -c '"$0" --check 2>/dev/null || [ $? -eq 1 ]' "$strcomp")

# The board's mix: the identifiers of the first set (those a message group
# with no definition lists as undefined), nine headers in ten one of them;
# bodies of 1 to 6 lines, one in ten empty, one in five ending in "@@@";
# between the definitions a blank line and now and then a comment block.
mkdir names board board/lf
: > names/MSTRMSG.TXT
: > names/MSTRDEF.TXT
(cd names && "$strcomp" | sed -n 's/^    \([A-Z0-9_]*\)\r*$/\1/p') > names.txt
[ "$(wc -l < names.txt)" -gt 100 ] || { echo "no identifier names from strcomp" >&2; exit 1; }
awk -v target=$((megabytes * 1000 * 1000)) '
NR == FNR { known[++nknown] = $0; next }
function put(line) { printf "%s\r\n", line; size += length(line) + 2 }
END {
  esc = sprintf("%c", 27)
  text = "Enter your name or handle, the sysop will be with you in a moment please"
  srand(7)
  size = 0; n = 0; unknown = 0; body = 0; joined = 0
  while (size < target) {
    n++
    if (n % 25 == 1) {
      put(" --- Section " n " -----------------------------------------------------")
      put("")
    }
    if (n % 10 == 0) { name = "OLD_BOARD_STRING_" n; unknown++ } else { name = known[1 + int(rand() * nknown)] }
    put((n % 7 == 0 ? "*!" : "*") name)
    lines = 1 + int(rand() * 6)
    for (i = 0; i < lines; i++) {
      body++
      if (body % 10 == 3) { line = "" }
      else if (body % 10 == 7) { line = "   " substr(text, 1 + int(rand() * 30)) }
      else { line = esc "[1;3" (i % 8) "m" substr(text, 1 + int(rand() * 40)) esc "[0m" }
      if (body % 5 == 4) { line = line "@@@"; joined++ }
      put(line)
    }
    put("*")
    put("")
  }
  printf "%d definitions, %d of unknown names, %d body lines, %d ending in @@@\n", n, unknown, body, joined > "/dev/stderr"
}' names.txt /dev/null > board/MSTRMSG.TXT 2> board.log
: > board/MSTRDEF.TXT
tr -d '\r' < board/MSTRMSG.TXT > board/lf/MSTRMSG.TXT
: > board/lf/MSTRDEF.TXT
bd_bytes=$(stat -c %s board/MSTRMSG.TXT)
echo "board's mix: $(awk -v b="$bd_bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB, $(cat board.log)"
cat board/MSTRMSG.TXT board/lf/MSTRMSG.TXT > /dev/null
read -r bd_cp_t bd_t bd_m < <(measure "$work/board" env -C board "$strcomp")
read -r bdfr_cp_t bdfr_t bdfr_m < <(FRESH=1 measure "$work/board" env -C board "$strcomp")
read -r bdlf_cp_t bdlf_t bdlf_m < <(measure "$work/board/lf" env -C board/lf "$strcomp")
read -r bdlffr_cp_t bdlffr_t bdlffr_m < <(FRESH=1 measure "$work/board/lf" env -C board/lf "$strcomp")
cmp -s board/MSTRMSG.DAT board/lf/MSTRMSG.DAT || { echo "the board's LF copy gave another data file" >&2; exit 1; }

rate() { awk -v b="${2:-$bytes}" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", b / 1e6 / t; else print "inf" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }
printf '%-22s %9s %9s %9s %11s\n' "" seconds "MB/s" "cp s" "peak KiB"
row() { printf '%-22s %9s %9s %9s %11s\n' "$1" "$2" "$(rate "$2" "${5:-}")" "$3" "$4"; }
row "strcomp" "$sc_t" "$cp_t" "$sc_m"
row "strcomp LF" "$lf_t" "$lf_cp_t" "$lf_m"
row "new file" "$fr_t" "$fr_cp_t" "$fr_m"
row "new file LF" "$lffr_t" "$lffr_cp_t" "$lffr_m"
row "--check" "$ck_t" "$ck_cp_t" "$ck_m"
row "board" "$bd_t" "$bd_cp_t" "$bd_m" "$bd_bytes"
row "board new file" "$bdfr_t" "$bdfr_cp_t" "$bdfr_m" "$bd_bytes"
row "board LF" "$bdlf_t" "$bdlf_cp_t" "$bdlf_m" "$bd_bytes"
row "board LF new file" "$bdlffr_t" "$bdlffr_cp_t" "$bdlffr_m" "$bd_bytes"
echo "data file written: $(awk -v b="$out" 'BEGIN { printf "%.1f", b / 1e6 }') MB (the board's mix: $(awk -v b="$(stat -c %s board/MSTRMSG.DAT)" 'BEGIN { printf "%.1f", b / 1e6 }') MB)"
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g) ? "met" : "MISSED" }'; }
report() {  # label, strcomp s, cp s, goal
  local r
  r=$(ratio "$2" "$3")
  echo "$1 / cp time: ${r}x (goal: $4x or less, $(verdict "$r" "$4"))"
}
report "strcomp" "$sc_t" "$cp_t" 1.3
report "strcomp on the LF copy" "$lf_t" "$lf_cp_t" 1.3
report "strcomp writing a new data file" "$fr_t" "$fr_cp_t" 1.3
report "strcomp writing a new data file, LF" "$lffr_t" "$lffr_cp_t" 1.3
report "strcomp on the board's mix" "$bd_t" "$bd_cp_t" 1.5
report "the board's mix, a new data file" "$bdfr_t" "$bdfr_cp_t" 1.5
report "the board's mix, LF" "$bdlf_t" "$bdlf_cp_t" 1.5
report "the board's mix, LF, a new data file" "$bdlffr_t" "$bdlffr_cp_t" 1.5
peak=$(printf '%s\n' "$sc_m" "$lf_m" "$fr_m" "$lffr_m" "$bd_m" "$bdfr_m" "$bdlf_m" "$bdlffr_m" | largest)
if [ "$peak" -lt 8192 ]; then v=met; else v=MISSED; fi
echo "strcomp peak memory: $peak KiB (goal: under 8192 KiB, $v)"
