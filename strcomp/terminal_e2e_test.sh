#!/usr/bin/env bash
# STRCOMP on a real terminal, under tmux: its console lines are yellow, and
# every signal that ends it (the crash signals too) gives the terminal its
# normal colour back before the signal ends it; the previous data file stays
# and no temporary file is left. Exit code 77 means skipped (no tmux).
set -u

program=${1:?usage: terminal_e2e_test.sh path/to/strcomp}
pane=str
. "$(dirname "$0")/../platform/tmux_test_support.sh"
strcomp=$program

printf '*CHAT_BELL\r\nBell\r\n*\r\n' >"$work/MSTRCLR.TXT"
printf 'the previous data file' >"$work/MSTRCLR.DAT"
# Runs STRCOMP held at its test stop point, its process number in pid (the
# shell that writes it becomes STRCOMP), then prints the exit code. SIGINT is
# trapped here so that the exit code is printed after a SIGINT too.
cat >"$work/run.sh" <<'SCRIPT'
trap : INT
sh -c 'echo $$ >pid; exec env AMBREL_TEST_STOP=definitions "$0"' "$1"
echo EXIT=$?
SCRIPT

start_shell

for sig in INT TERM HUP QUIT PIPE XFSZ USR1 USR2 ALRM VTALRM PROF XCPU SEGV BUS FPE ILL ABRT TRAP SYS; do
  rm -f "$work/pid"
  step "$sig" "sh run.sh '$strcomp'" || exit 1
  wait_for "AMBREL_TEST_STOP definitions" || exit 1
  grep -qF $'\e[93m*** Ambrel 1.0 String Compiler ***' <<<"$(pane_colors)" || fail "SIG$sig: the console lines are not yellow"
  wait_file "$work/pid" || exit 1
  kill -s "$sig" "$(cat "$work/pid")"
  step_end || exit 1
  want=$((128 + $(kill -l "$sig")))
  grep -q "^EXIT=$want$" <<<"$(pane_text)" || fail "SIG$sig: exit code $(pane_text | grep EXIT=), not $want"
  # The last colour set before the shell's line is the normal one again (the
  # capture writes a colour where it changes, so it may stand lines before).
  before_exit=$(pane_colors | sed '/EXIT=/q')
  last_colour=$(grep -o $'\e\\[[0-9;]*m' <<<"$before_exit" | tail -n 1)
  case "$last_colour" in
    $'\e[39m' | $'\e[0m' | $'\e[m') ;;
    *) fail "SIG$sig: the colour was not given back: $(cat -v <<<"$last_colour")" ;;
  esac
  [ "$(cat "$work/MSTRCLR.DAT")" = "the previous data file" ] || fail "SIG$sig: the previous data file changed"
  [ -z "$(ls -A "$work" | grep '^\.')" ] || fail "SIG$sig: files left: $(ls -A "$work")"
done

finish
