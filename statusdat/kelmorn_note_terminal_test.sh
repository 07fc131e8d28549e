#!/usr/bin/env bash
# KELMORN on a real terminal, under tmux, with a Status.Dat that gives no
# nodelist directory: the usage screen is the same, cell by cell and colour
# by colour, as without any Status.Dat; once Enter gives the shell's screen
# back, the line that names the Status.Dat and says why stands on it, once,
# before the usage screen's error lines and the exit code. Exit code 77 means skipped (no tmux).
set -u

program=${1:?usage: kelmorn_note_terminal_test.sh path/to/kelmorn}
pane=kelnote
. "$(dirname "$0")/../platform/tmux_test_support.sh"
kelmorn=$program

printf 'COST 50 300\r\nEND\r\n' >"$work/PARSELST.CFG"
start_shell

# The usage screen of one run, as text and as colours; then Enter.
usage_screen() {
  step "$1" "'$kelmorn' PARSELST.CFG; echo EXIT=\$?" || return 1
  wait_for "to continue" || return 1
  sleep 0.3
  pane_text >"$work/$1.text"
  pane_colors >"$work/$1.colors"
  t send-keys -t "$pane" Enter
  step_end
}

usage_screen plain || exit 1
{
  head -c 1025 /dev/zero
  printf '\015C:\\AMBREL\\NL\\'
  head -c $((6253 - 1026 - 13)) /dev/zero
} >"$work/Status.Dat"
[ "$(wc -c <"$work/Status.Dat")" -eq 6253 ] || fail "the Status.Dat made is not one record"
usage_screen noted || exit 1

cmp -s "$work/plain.text" "$work/noted.text" || fail "the usage screen differs: $(diff "$work/plain.text" "$work/noted.text")"
cmp -s "$work/plain.colors" "$work/noted.colors" || fail "the usage screen's colours differ"
grep -qF "ERROR - Unable to locate Raw Nodelist File!" "$work/noted.text" || fail "no nodelist error line on the usage screen"
grep -q "gives no nodelist directory" "$work/noted.text" && fail "the line is on the usage screen"

# The shell's screen, wrapped lines joined.
after=$(t capture-pane -p -J -t "$pane")
note="$(cd "$work" && pwd -P)/Status.Dat gives no nodelist directory: its nodelist directory \"C:\\AMBREL\\NL\\\" does not exist (a DOS drive letter names no directory here); the current directory serves"
[ "$(grep -cxF -- "$note" <<<"$after")" -eq 1 ] || fail "the line is not on the shell screen once: $after"
# Then the usage screen's error lines, kept as they were, and the exit code.
[ "$(grep -xF -A4 -- "$note" <<<"$after" | sed -n '2,5p')" = "ERROR - Unable to locate Raw Nodelist File!
        KELMORN should be run in your
        nodelist directory.
EXIT=1" ] || fail "the error lines and the exit code do not follow the line: $after"
[ "$(t display -p -t "$pane" '#{alternate_on} #{cursor_flag}')" = "0 1" ] || fail "main screen and cursor not given back"

finish
