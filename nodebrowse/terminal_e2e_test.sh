#!/usr/bin/env bash
# nodebrowse on a real terminal, under tmux, on the real lists: the zones of
# nodelist.362, g to 2:5020/1 and its entry checked field by field against
# the list's own line; a sysop of fsxNet's FSXNET.233 found with / and
# opened; a point of an invented pointlist beside an invented list opened
# with g, the pointlist's problem told before the screen is taken; a resize
# redraws (centred on a larger terminal); q ends with 0 and
# Ctrl-C with the signal, each giving the shell's screen and cursor back;
# NO_COLOR draws without colours; a
# terminal too small, a missing list and no terminal at all end before the
# screen is taken.
# Exit code 77 means skipped (no tmux, or neither list).
set -u

program=${1:?usage: terminal_e2e_test.sh path/to/nodebrowse DATA_DIR}
data=${2:-}
pane=nb
fido=$data/nodelists/spool-fidonet-nodepatch/nodelist.362
fsx=$data/othernets/fsxnet/FSXNET.233
if [ ! -f "$fido" ] || [ ! -f "$fsx" ]; then
  echo "SKIP: the real lists are not there"
  exit 77
fi
. "$(dirname "$0")/../platform/tmux_test_support.sh"

line() { sed -n "$1p" <<<"$2"; }
settled() {
  local i
  for i in $(seq 1 100); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The value a row of the entry view shows for a label.
shown() { pane_text | grep -F "│ $1 " | head -1 | sed "s/^ *│ $1 *//; s/ *│ *\$//"; }
# A field of a list's line as the screen shows it: underscores as blanks.
field() { cut -d, -f"$2" <<<"$1" | tr '_' ' ' | sed 's/ *$//'; }

start_shell
t send-keys -t nb "echo BEFORE-THE-RUN" Enter
wait_for -x "BEFORE-THE-RUN" || exit 1
sleep 0.2

# --- nodelist.362: the zones, g 2:5020/1, its entry ----------------------------
t send-keys -t nb "'$program' --nodelist '$fido'; echo EXIT=\$?; echo \"END-\"fido" Enter
last_step=fido
wait_for "Zones of nodelist.362" || exit 1
text=$(pane_text)
case "$(line 2 "$text")" in
  "│Ambrel Nodelist Browser v"*"(c) Ambrel Software│") ;;
  *) fail "title line: $(line 2 "$text")" ;;
esac
grep -qE '^ │ +2  Europe' <<<"$text" || fail "zone 2 row: $(grep -F ' 2  ' <<<"$text")"
colors=$(pane_colors)
grep -qF $'\e[36m\e[44m╒═' <<<"$(line 1 "$colors")" || fail "frame colours"
grep -qF $'\e[41m' <<<"$(line 4 "$colors")" || fail "backdrop colour: $(line 4 "$colors" | cat -v)"

t send-keys -t nb g 2:5020/1 Enter
wait_for "═ 2:5020/1 " || exit 1
want=$(awk -F, '
  /^;/ { next }
  { sub(/\r$/, "") }
  $1 == "Zone" { zone = $2; net = $2 }
  $1 == "Region" || $1 == "Host" { net = $2 }
  zone == 2 && net == 5020 && $1 != "Host" && $2 == 1 { print; exit }' "$fido")
[ -n "$want" ] || fail "2:5020/1 not found in the list by awk"
[ "$(shown Address)" = "2:5020/1" ] || fail "Address: [$(shown Address)]"
[ "$(shown System)" = "$(field "$want" 3)" ] || fail "System: [$(shown System)] for [$want]"
[ "$(shown Location)" = "$(field "$want" 4)" ] || fail "Location: [$(shown Location)]"
[ "$(shown Sysop)" = "$(field "$want" 5)" ] || fail "Sysop: [$(shown Sysop)]"
[ "$(shown Phone)" = "$(field "$want" 6)" ] || fail "Phone: [$(shown Phone)]"
[ "$(shown Speed)" = "$(field "$want" 7)" ] || fail "Speed: [$(shown Speed)]"
[ "$(shown Flags)" = "$(cut -d, -f8- <<<"$want")" ] || fail "Flags: [$(shown Flags)]"
entry_screen=$(pane_text)

# A resize redraws: centred on a larger terminal, at the top left again at 80 x 25.
t resize-window -t nb -x 100 -y 31
settled '[ "$(pane_text | sed -n 4p)" = "          ╒$(printf "═%.0s" $(seq 1 77))╕" ]' ||
  fail "not centred at 100 x 31: [$(pane_text | sed -n 4p)]"
t resize-window -t nb -x 80 -y 25
settled '[ "$(pane_text)" = "$entry_screen" ]' || fail "the screen after going back to 80 x 25 differs"

t send-keys -t nb Escape
wait_for "Host 2:5020:" || exit 1
t send-keys -t nb q
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=0$" <<<"$after" || fail "exit code after q: $(grep EXIT= <<<"$after")"
grep -q "^BEFORE-THE-RUN$" <<<"$after" || fail "the shell screen did not come back after q"
[ "$(t display -p -t nb '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor after q"

# --- FSXNET.233: / a sysop, Enter opens the match -------------------------------
sysop_line=$(grep -v '^;' "$fsx" | tr -d '\r' | awk -F, '$1 == "" && $5 != "" { print; exit }')
sysop=$(field "$sysop_line" 5)
step fsx "'$program' --nodelist '$fsx' --domain fsxnet; echo EXIT=\$?" || exit 1
wait_for "Zones of FSXNET.233" || exit 1
t send-keys -t nb /
wait_for "Find: _" || exit 1
t send-keys -t nb -l "$(tr 'A-Z' 'a-z' <<<"$sysop")"
wait_for "match" || exit 1
t send-keys -t nb Enter
wait_for "│ Sysop " || exit 1
[ "$(shown Sysop)" = "$sysop" ] || fail "the match's sysop: [$(shown Sysop)], not [$sysop]"
grep -qF "@fsxnet" <<<"$(shown Address)" || fail "the domain behind the address: [$(shown Address)]"
t send-keys -t nb q
step_end || exit 1
grep -q "^EXIT=0$" <<<"$(pane_text)" || fail "exit code after q on FSXNET.233"

# --- A pointlist beside a list: g opens a point, .0 its boss ----------------------
printf '%s\r\n' 'Zone,7,Seventh_Zone,Zedtown,Zed_Coord,7-555-0100,9600,CM' \
  'Host,300,Net_Three,Hosttown,Hal_Host,7-555-3000,9600,CM' \
  ',6,Boss_Six,Hosttown,Bea_Boss,7-555-3006,9600,CM,IBN' >"$work/SEVEN.001"
point_line=',1,Point_One,Pointville,Pia_Point,-Unpublished-,300,CM,IBN:p1.example.org'
printf '%s\r\n' 'Boss,300/6' "$point_line" 'Boss,7:300/99' ',1,Lost,Nowhere,Lou_Lost,-Unpublished-,300' \
  >"$work/POINTS.TXT"
step points "'$program' --nodelist SEVEN.001 --pointlist POINTS.TXT --zone 7; echo EXIT=\$?" || exit 1
wait_for "Zones of SEVEN.001" || exit 1
t send-keys -t nb g 7:300/6.1 Enter
wait_for "═ 7:300/6.1 " || exit 1
[ "$(shown Address)" = "7:300/6.1" ] || fail "the point's Address: [$(shown Address)]"
[ "$(shown Kind)" = "Point" ] || fail "the point's Kind: [$(shown Kind)]"
[ "$(shown Boss)" = "7:300/6 Boss Six" ] || fail "the point's Boss: [$(shown Boss)]"
[ "$(shown System)" = "$(field "$point_line" 3)" ] || fail "the point's System: [$(shown System)]"
[ "$(shown Sysop)" = "$(field "$point_line" 5)" ] || fail "the point's Sysop: [$(shown Sysop)]"
[ "$(shown Flags)" = "$(cut -d, -f8- <<<"$point_line")" ] || fail "the point's Flags: [$(shown Flags)]"
[ "$(shown Line)" = "2 of POINTS.TXT" ] || fail "the point's Line: [$(shown Line)]"
t send-keys -t nb Escape
wait_for "│  7:300/6.1   Point  Point One" || exit 1
t send-keys -t nb g 7:300/6.0 Enter
wait_for "═ 7:300/6 Boss Six " || exit 1
[ "$(shown Kind)" = "Node" ] || fail "7:300/6.0 is not the node: [$(shown Kind)]"
t send-keys -t nb q
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=0$" <<<"$after" || fail "exit code after q with a pointlist: $(grep EXIT= <<<"$after")"
# The line is longer than the pane: its wrapped rows joined.
grep -qF "nodebrowse: POINTS.TXT:4: boss 7:300/99 is not in the nodelist: its 1 point is left out" \
  <<<"$(t capture-pane -p -J -t nb)" || fail "the pointlist's problem is not on the shell screen: $after"

# --- NO_COLOR: normal, bold and reverse only ------------------------------------
step mono "NO_COLOR=1 '$program' --nodelist '$fsx'; echo EXIT=\$?" || exit 1
wait_for "Zones of FSXNET.233" || exit 1
grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7])m' <<<"$(pane_colors)" && fail "colours with NO_COLOR: $(pane_colors | sed -n 6p | cat -v)"
grep -qF $'\e[7m' <<<"$(pane_colors)" || fail "no reverse row with NO_COLOR: $(pane_colors | sed -n 7p | cat -v)"
t send-keys -t nb q
step_end || exit 1

# --- Ctrl-C gives the terminal back ---------------------------------------------
step intr "echo BEFORE-THE-SIGNAL; sh -c \"trap : INT; '$program' --nodelist '$fsx'; echo EXIT=\\\$?\"" || exit 1
wait_for "Zones of FSXNET.233" || exit 1
t send-keys -t nb C-c
step_end || exit 1
after=$(pane_text)
grep -q "^EXIT=130$" <<<"$after" || fail "exit code after Ctrl-C: $(grep EXIT= <<<"$after")"
grep -q "^BEFORE-THE-SIGNAL$" <<<"$after" || fail "the shell screen did not come back after Ctrl-C"
[ "$(t display -p -t nb '#{alternate_on} #{cursor_flag} #{wrap_flag}')" = "0 1 1" ] ||
  fail "main screen, cursor and autowrap after Ctrl-C"

# --- Too small a terminal, no terminal -------------------------------------------
t resize-window -t nb -x 79 -y 25
sleep 0.2
step small "'$program' --nodelist '$fsx'; echo EXIT=\$?" || exit 1
step_end || exit 1
after=$(pane_text)
grep -qF "nodebrowse: the terminal is 79 x 25; nodebrowse needs at least 80 x 25" <<<"$after" ||
  fail "no message for a terminal too small: $after"
grep -q "^EXIT=1$" <<<"$after" || fail "exit code for a terminal too small: $(grep EXIT= <<<"$after")"
t resize-window -t nb -x 80 -y 25
step missing "'$program' --nodelist no/such.list; echo EXIT=\$?" || exit 1
step_end || exit 1
grep -qF 'nodebrowse: cannot read no/such.list' <<<"$(pane_text)" || fail "no message for a missing list: $(pane_text)"
grep -q "^EXIT=1$" <<<"$(pane_text)" || fail "exit code for a missing list: $(pane_text | grep EXIT=)"
step none "'$program' --nodelist '$fsx' >out.txt 2>err.txt; echo EXIT=\$?" || exit 1
step_end || exit 1
grep -q "^EXIT=2$" <<<"$(pane_text)" || fail "exit code without a terminal: $(pane_text | grep EXIT=)"
[ ! -s "$work/out.txt" ] || fail "something was written without a terminal: $(cat -v "$work/out.txt")"
grep -qF "standard output is no terminal" "$work/err.txt" || fail "message without a terminal: $(cat "$work/err.txt")"

finish
