#!/usr/bin/env bash
# KELMORN on a real terminal, under tmux: the usage screen's text and
# colours, keys other than Enter change nothing, Enter ends with exit code 1
# and the shell's screen comes back; Ctrl-Z gives the shell's screen back
# until fg; Ctrl-C in the middle of a scan gives the
# shell screen and a visible cursor back and leaves the previous index, and
# so does every other signal that ends a process; a signal once the new
# index is in place is held, the run ends with 0 and gives the terminal
# back; a refused argument's error line and an error box's message (a link
# to nothing at the index's name too) stay on the shell screen afterwards; a
# selection of nothing shows its error box and keeps the previous index; on
# one thread the zone and net line follows the scan; with output
# redirected to files no escape code is written. Exit code 77 means skipped (no tmux).
set -u

program=${1:?usage: terminal_e2e_test.sh path/to/kelmorn}
pane=kel
. "$(dirname "$0")/../platform/tmux_test_support.sh"
kelmorn=$program

start_shell
t send-keys -t kel "echo BEFORE-THE-RUN" Enter
wait_for -x "BEFORE-THE-RUN" || exit 1
sleep 0.2
before=$(pane_text | sed '/^$/d' | sed '$d')  # without the prompt line

# --- The usage screen --------------------------------------------------------
t send-keys -t kel "'$kelmorn'; echo EXIT=\$?; echo \"END-\"usage" Enter
last_step=usage
wait_for "to continue" || exit 1
sleep 0.3
text=$(pane_text)
colors=$(pane_colors)
line() { sed -n "$1p" <<<"$2"; }

[ "$(line 1 "$text")" = "╒$(printf '═%.0s' $(seq 1 77))╕" ] || fail "title bar top frame: $(line 1 "$text")"
title_row=$(line 2 "$text")
case "$title_row" in
  "│Ambrel Nodelist Index Builder v1.0 "*"│") ;;
  *) fail "title line: $title_row" ;;
esac
[ "${#title_row}" -ge 79 ] || fail "title line is short: ${#title_row}"
frame_row=$(line 6 "$text")
[ "${frame_row:8:62}" = "╒$(printf '═%.0s' $(seq 1 60))╕" ] || fail "usage frame top: $frame_row"
frame_row=$(line 22 "$text")
[ "${frame_row:8:62}" = "╘$(printf '═%.0s' $(seq 1 60))╛" ] || fail "usage frame bottom: $frame_row"
want_rows=(
  "7|                          SYNTAX                            "
  "9| KELMORN  [Cost File] </ZONE=zonelist> </NET=netlist>       "
  "11|          [Cost File]    ... ParseLst compatible cost file. "
  "12|          /ZONE=zonelist ... Only compile specified zones.  "
  "13|          /NET=netlist   ... Only compile specified nets.   "
  "15| Example: KELMORN Parselst.Cfg /ZONE=1 /NET=120,2201        "
  "21|                 Press RETURN to continue                   "
)
for entry in "${want_rows[@]}"; do
  row=${entry%%|*}
  want="│${entry#*|}│"
  got=$(line "$row" "$text")
  got=${got:8:62}
  [ "$got" = "$want" ] || fail "usage row $row: [$got]"
done
# Colours: frame cyan on blue, title white on blue, the texts in their switch colours.
grep -qF $'\e[36m\e[44m╒═' <<<"$(line 1 "$colors")" || fail "title frame colours: $(line 1 "$colors" | cat -v | cut -c1-60)"
grep -qF $'\e[97mAmbrel Nodelist Index Builder v1.0' <<<"$(line 2 "$colors")" || fail "title colours: $(line 2 "$colors" | cat -v | cut -c1-80)"
grep -qF $'\e[36m\e[44m│' <<<"$(line 9 "$colors")" || fail "usage frame colours"
grep -qF $'\e[31mSYNTAX\e[93m' <<<"$(line 7 "$colors")" || fail "SYNTAX colours: $(line 7 "$colors" | cat -v)"
grep -qF $'\e[97mKELMORN  \e[93m[Cost File]\e[37m </ZONE=zonelist>' <<<"$(line 9 "$colors")" || fail "syntax line colours: $(line 9 "$colors" | cat -v)"
grep -qF $'\e[31mRETURN\e[37m to continue' <<<"$(line 21 "$colors")" || fail "RETURN colours: $(line 21 "$colors" | cat -v)"
# The backdrop is red, with the title bar's shadow dark grey on black.
grep -qF $'\e[90m\e[40m' <<<"$(line 2 "$colors")" || fail "title shadow colours"
grep -qF $'\e[41m' <<<"$(line 5 "$colors")" || fail "backdrop colour: $(line 5 "$colors" | cat -v)"

# A key other than Enter changes nothing.
t send-keys -t kel "x"
t send-keys -t kel Space
sleep 0.4
[ "$(pane_colors)" = "$colors" ] || fail "a key other than Enter changed the screen"

# A smaller terminal shows the part that fits; back at full size, all of it.
# (Polled: the redraw follows the resize signal.)
settled() {
  local i
  for i in $(seq 1 100); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}
t resize-window -t kel -x 60 -y 20
small_top="╒$(printf '═%.0s' $(seq 1 59))"
settled '[ "$(pane_text | sed -n 1p)" = "$small_top" ] && [ "$(pane_text | wc -l)" -eq 20 ]' ||
  fail "top row at 60 x 20: $(pane_text | sed -n 1p)"
small=$(pane_text)
small_row=$(line 2 "$small")
[ "${small_row:0:35}" = "│Ambrel Nodelist Index Builder v1.0" ] && [ "${#small_row}" -eq 60 ] ||
  fail "title at 60 x 20: [$small_row]"
small_row=$(line 9 "$small")
[ "$small_row" = "        │ KELMORN  [Cost File] </ZONE=zonelist> </NET=netlis" ] || fail "usage at 60 x 20: [$small_row]"
t resize-window -t kel -x 80 -y 25
settled '[ "$(pane_colors)" = "$colors" ]' || fail "the screen after growing back to 80 x 25 differs"

# Enter ends the run with exit code 1 and gives back the shell's screen.
t send-keys -t kel Enter
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=1$" <<<"$after" || fail "exit code after Enter: $(grep EXIT= <<<"$after")"
after_head=$(sed '/^$/d' <<<"$after" | head -n "$(wc -l <<<"$before")")
[ "$after_head" = "$before" ] || fail "the screen before the run did not come back: [$after_head]"
[ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor after the usage screen"

# --- Ctrl-Z: the shell's screen while stopped, the full screen again on fg ----
step stop "echo BEFORE-THE-STOP" || exit 1
wait_for -x "BEFORE-THE-STOP" || exit 1
step_end || exit 1
t send-keys -t kel "'$kelmorn'" Enter
wait_for "to continue" || exit 1
sleep 0.3
usage=$(pane_colors)
t send-keys -t kel C-z
wait_for "Stopped" || exit 1
[ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor while stopped"
grep -q "^BEFORE-THE-STOP$" <<<"$(pane_text)" || fail "the shell screen did not come back on Ctrl-Z"
t send-keys -t kel "fg; echo EXIT=\$?; echo \"END-\"fg" Enter
last_step=fg
settled '[ "$(pane_colors)" = "$usage" ]' || fail "the usage screen did not come back after fg"
t send-keys -t kel Enter
step_end || exit 1
grep -q "^EXIT=1$" <<<"$(pane_text)" || fail "exit code after Ctrl-Z and fg: $(pane_text | grep EXIT=)"
[ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor after fg and Enter"

# --- Ctrl-C in the middle of a scan -------------------------------------------
# The run is held inside the scan by its test stop point (it waits there for
# a signal), so the scan window stands on the screen as long as needed.
mkdir "$work/scan"
printf 'COST 50 300\r\nEND\r\n' >"$work/scan/COST.CFG"
{
  printf 'Zone,1,Z,C,S,1-555-0100,9600,CM\r\n'
  for n in $(seq 1 200); do printf ',%d,Node,City,Sysop,1-555-0101,9600,CM\r\n' "$n"; done
} >"$work/scan/NODELIST.001"
printf 'the previous index' >"$work/scan/KELMORN.DAT"
# The shell traps SIGINT (so that it goes on to print the exit code); KELMORN
# gets the signal with its default action, as from any prompt.
step scan "cd scan && echo BEFORE-THE-SCAN && sh -c \"trap : INT; AMBREL_TEST_STOP=scan '$kelmorn' COST.CFG; echo EXIT=\\\$?\"; cd .." || exit 1
wait_for "Percent Complete" || exit 1
wait_for "AMBREL_TEST" || exit 1  # the hold's line, where the cursor stood
t send-keys -t kel C-c
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=130$" <<<"$after" || fail "exit code after Ctrl-C: $(grep EXIT= <<<"$after")"
grep -q "^BEFORE-THE-SCAN$" <<<"$after" || fail "the shell screen did not come back after Ctrl-C"
grep -qF "Percent Complete" <<<"$after" && fail "the scan window is still on the screen"
[ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and visible cursor after Ctrl-C"
[ "$(cat "$work/scan/KELMORN.DAT")" = "the previous index" ] || fail "the previous index changed after Ctrl-C"
[ -z "$(ls -A "$work/scan" | grep '^\.')" ] || fail "files left after Ctrl-C: $(ls -A "$work/scan")"

# --- A Runtime error in the middle of a run -----------------------------------
if [ -e /dev/full ]; then
  mkdir "$work/full"
  printf 'Zone,1,Z,C,S,1-555-0100,9600,CM\r\n' >"$work/full/NODELIST.001"
  printf 'COST 50 300\r\nEND\r\n' >"$work/full/COST.CFG"
  ln -s /dev/full "$work/full/KELMORN.DAT"
  step full "cd full; '$kelmorn' COST.CFG; echo EXIT=\$?; cd .." || exit 1
  step_end || exit 1
  after=$(pane_text)
  grep -q "^EXIT=101$" <<<"$after" || fail "exit code of the Runtime error: $(grep EXIT= <<<"$after")"
  grep -q "^Runtime error 101" <<<"$after" || fail "the Runtime error line is not on the shell screen"
  [ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor after a Runtime error"
fi

# --- Every signal that ends a process gives the terminal back ----------------
# The run is held in the scan; the signal is sent to it by its process number
# (the shell that prints it becomes KELMORN). Afterwards: the main screen, a
# visible cursor, autowrap on, the exit code of the signal, the previous
# index and no temporary file.
# (The command typed does not name the stop point: its echo on the screen
# must not be taken for the hold's line.)
cat >"$work/scan/run.sh" <<'SCRIPT'
sh -c 'echo $$ >pid; exec env AMBREL_TEST_STOP=scan "$0" COST.CFG' "$1"
echo EXIT=$?
SCRIPT
for sig in XFSZ PIPE USR1 USR2 ALRM VTALRM PROF XCPU TERM HUP QUIT SEGV BUS FPE ILL ABRT TRAP SYS; do
  rm -f "$work/scan/pid"
  step "$sig" "cd scan && sh run.sh '$kelmorn'; cd .." || exit 1
  wait_for "AMBREL_TEST" || exit 1
  wait_file "$work/scan/pid" || exit 1
  kill -s "$sig" "$(cat "$work/scan/pid")"
  step_end || exit 1
  want=$((128 + $(kill -l "$sig")))
  grep -q "^EXIT=$want$" <<<"$(pane_text)" || fail "SIG$sig: exit code $(pane_text | grep EXIT=), not $want"
  [ "$(t display -p -t kel '#{alternate_on} #{cursor_flag} #{wrap_flag}')" = "0 1 1" ] ||
    fail "SIG$sig: main screen, cursor and autowrap not given back: $(t display -p -t kel '#{alternate_on} #{cursor_flag} #{wrap_flag}')"
  grep -qF "Percent Complete" <<<"$(pane_text)" && fail "SIG$sig: the scan window is still on the screen"
  [ "$(cat "$work/scan/KELMORN.DAT")" = "the previous index" ] || fail "SIG$sig: the previous index changed"
  [ -z "$(ls -A "$work/scan" | grep '^\.')" ] || fail "SIG$sig: files left: $(ls -A "$work/scan")"
done
rm "$work/scan/run.sh" "$work/scan/pid"

# --- Once the new index is in place, a signal no longer ends the run ---------
# Held right after the rename: the run ends with exit code 0, the new index
# in place and the terminal given back.
cat >"$work/scan/run.sh" <<'SCRIPT'
sh -c 'echo $$ >pid; exec env AMBREL_TEST_STOP=replaced "$0" COST.CFG' "$1"
echo EXIT=$?
SCRIPT
for sig in TERM INT HUP; do
  printf 'the previous index' >"$work/scan/KELMORN.DAT"
  rm -f "$work/scan/pid"
  step "held-$sig" "cd scan && sh run.sh '$kelmorn'; cd .." || exit 1
  wait_for "AMBREL_TEST" || exit 1
  wait_file "$work/scan/pid" || exit 1
  kill -s "$sig" "$(cat "$work/scan/pid")"
  step_end || exit 1
  grep -q "^EXIT=0$" <<<"$(pane_text)" || fail "SIG$sig after the rename: exit code $(pane_text | grep EXIT=), not 0"
  [ "$(t display -p -t kel '#{alternate_on} #{cursor_flag} #{wrap_flag}')" = "0 1 1" ] ||
    fail "SIG$sig after the rename: main screen, cursor and autowrap not given back"
  # The header, the zone and 200 nodes, 12 bytes each.
  [ "$(wc -c <"$work/scan/KELMORN.DAT")" -eq 2424 ] || fail "SIG$sig after the rename: not the new index"
  [ -z "$(ls -A "$work/scan" | grep '^\.')" ] || fail "SIG$sig after the rename: files left: $(ls -A "$work/scan")"
done
rm "$work/scan/run.sh" "$work/scan/pid"
printf 'the previous index' >"$work/scan/KELMORN.DAT"

# --- Messages stay: a refused argument and an error box, after the screen ------
step refusal "echo BEFORE-THE-REFUSAL; '$kelmorn' /zone=abc; echo EXIT=\$?" || exit 1
wait_for "to continue" || exit 1
sleep 0.3
row=$(pane_text | sed -n 17p)
[ "${row:20:37}" = 'ERROR - Invalid zone list "/ZONE=ABC"' ] || fail "refusal line in the usage window: [$row]"
t send-keys -t kel Enter
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=1$" <<<"$after" || fail "exit code of a refused list: $(grep EXIT= <<<"$after")"
grep -A1 "^BEFORE-THE-REFUSAL$" <<<"$after" | grep -qxF 'kelmorn: invalid zone list "/ZONE=ABC"' ||
  fail "the refusal is not left on the shell screen: $after"
if [ -r /proc/self/mem ]; then
  mkdir "$work/box"
  printf 'Zone,1,Z,C,S,1-555-0100,9600,CM\r\n' >"$work/box/NODELIST.001"
  step box "cd box; echo BEFORE-THE-BOX; '$kelmorn' /proc/self/mem; echo EXIT=\$?; cd .." || exit 1
  wait_for 'Error reading cost file "/PROC/SELF/MEM": disk read error' || exit 1
  step_end || exit 1
  after=$(pane_text)
  grep -q "^EXIT=100$" <<<"$after" || fail "exit code of an unreadable cost file: $(grep EXIT= <<<"$after")"
  grep -A1 "^BEFORE-THE-BOX$" <<<"$after" | grep -qxF 'Error reading cost file "/PROC/SELF/MEM": disk read error' ||
    fail "the error box message is not left on the shell screen: $after"
  [ -e "$work/box/KELMORN.DAT" ] && fail "KELMORN.DAT was created although the cost file could not be read"
fi

# An index name that is a symbolic link to nothing: the box, then both lines
# on the shell screen; nothing is made where the link points.
mkdir "$work/link" "$work/outside"
printf 'Zone,1,Z,C,S,1-555-0100,9600,CM\r\n' >"$work/link/NODELIST.001"
printf 'COST 50 300\r\nEND\r\n' >"$work/link/COST.CFG"
ln -s ../outside/victim "$work/link/KELMORN.DAT"
step link "cd link; echo BEFORE-THE-LINK; '$kelmorn' COST.CFG; echo EXIT=\$?; cd .." || exit 1
wait_for 'Error opening file "KELMORN.DAT"' || exit 1
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=5$" <<<"$after" || fail "exit code of an index name linked to nothing: $(grep EXIT= <<<"$after")"
[ "$(grep -A2 "^BEFORE-THE-LINK$" <<<"$after" | tail -n 2)" = 'Error opening file "KELMORN.DAT"
KELMORN.DAT: it is a symbolic link to ../outside/victim, which does not exist' ] ||
  fail "the link's messages are not left on the shell screen: $after"
[ -e "$work/outside/victim" ] && fail "KELMORN.DAT was made where the link points"
[ "$(t display -p -t kel '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor after the link's box"

# --- A selection of nothing: the error box, the previous index stays ----------
mkdir "$work/empty"
printf 'Zone,1,z,a,b,1-1,\r\nHost,120,h,a,b,1-1,\r\n' >"$work/empty/NODELIST.005"
printf 'COST 50 300\r\nEND\r\n' >"$work/empty/COST.CFG"
printf 'the previous index' >"$work/empty/KELMORN.DAT"
step empty "cd empty; echo BEFORE-THE-EMPTY; '$kelmorn' COST.CFG /net=9999; echo EXIT=\$?; cd .." || exit 1
wait_for "No nodelist entry is in the selection /NET=9999" || exit 1
# The 47-character message: interior (17,10)-(66,12), frame (16,9)-(67,13).
box=$(pane_text)
want_rows=(
  "9|╒$(printf '═%.0s' $(seq 1 50))╕"
  "10|│$(printf ' %.0s' $(seq 1 50))│"
  "11|│ No nodelist entry is in the selection /NET=9999  │"
  "12|│$(printf ' %.0s' $(seq 1 50))│"
  "13|╘$(printf '═%.0s' $(seq 1 50))╛"
)
for entry in "${want_rows[@]}"; do
  row=${entry%%|*}
  got=$(line "$row" "$box")
  [ "${got:15:52}" = "${entry#*|}" ] || fail "empty selection box row $row: [${got:15:52}]"
done
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=1$" <<<"$after" || fail "exit code of a selection of nothing: $(grep EXIT= <<<"$after")"
grep -A1 "^BEFORE-THE-EMPTY$" <<<"$after" | grep -qxF 'No nodelist entry is in the selection /NET=9999' ||
  fail "the empty selection message is not left on the shell screen: $after"
[ "$(cat "$work/empty/KELMORN.DAT")" = "the previous index" ] || fail "a selection of nothing changed the index"

# --- One thread: the zone and net line follows the scan -----------------------
# A nodelist of some 75 MB, scanned on one thread: every screen that shows
# the bar part of the way shows a zone and net line with it (the line is told
# before the bar), not an empty one.
mkdir "$work/onethread"
awk '
  BEGIN {
    for (z = 1; z <= 2; z++) {
      printf "Zone,%d,Zone_Gate,Some_City,Coordinator,1-800-555-0100,9600,CM\r\n", z
      for (h = 1; h <= 100; h++) {
        printf "Host,%d,Net_Host,Some_City,Some_Sysop,2-555-0100,9600,CM\r\n", z * 1000 + h
        for (n = 1; n <= 30; n++) printf ",%d,Node_Name,Some_City,Some_Sysop,1-555-555-0101,9600,CM\r\n", n
      }
    }
  }' >"$work/onethread/block"
for i in $(seq 1 200); do cat "$work/onethread/block"; done >"$work/onethread/NODELIST.200"
rm "$work/onethread/block"
printf 'COST 50 300\r\nEND\r\n' >"$work/onethread/COST.CFG"
step onethread "cd onethread && KELMORN_THREADS=1 '$kelmorn' COST.CFG; echo EXIT=\$?; cd .." || exit 1
frames=0
for i in $(seq 1 4000); do
  mapfile -t rows < <(pane_text)
  [[ "${rows[*]}" == *EXIT=* ]] && break
  bar=${rows[20]:14:50}
  bar=${bar%%[!█]*}
  if [[ "${rows[18]}" == *Reading* && ${#bar} -ge 1 && ${#bar} -lt 50 ]]; then
    frames=$((frames + 1))
    [[ "${rows[11]:29:23}" =~ ^Zone:\ [0-9]+\ +Net:\ [0-9]+\ *$ ]] ||
      fail "one thread: the bar at ${#bar} cells with the zone and net line [${rows[11]:29:23}]"
  fi
done
[ "$frames" -ge 1 ] || fail "one thread: no screen showed the scan part of the way"
step_end || exit 1
grep -q "^EXIT=0$" <<<"$(pane_text)" || fail "one thread: exit code $(pane_text | grep EXIT=)"
rm -r "$work/onethread"

# --- Output redirected: no escape codes ----------------------------------------
step redirected "'$kelmorn' >out.txt 2>err.txt </dev/null; echo EXIT=\$?" || exit 1
step_end || exit 1
grep -q "^EXIT=1$" <<<"$(pane_text)" || fail "exit code with output redirected"
if grep -q $'\e' "$work/out.txt" "$work/err.txt"; then fail "an escape code was written with output redirected"; fi
grep -q "SYNTAX" "$work/err.txt" || fail "the usage lines did not go to standard error"
[ -s "$work/out.txt" ] && fail "standard output got something: $(cat -v "$work/out.txt")"

finish
