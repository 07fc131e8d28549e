#!/usr/bin/env bash
# STRCOMP on a real terminal, under tmux: its console lines are yellow, and
# every signal that ends it (the crash signals too) gives the terminal its
# normal colour back before the signal ends it; the previous data file stays
# and no temporary file is left. Exit code 77 means skipped (no tmux).
set -u

strcomp=${1:?usage: terminal_e2e_test.sh path/to/strcomp}
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi
strcomp=$(cd "$(dirname "$strcomp")" && pwd)/$(basename "$strcomp")
export LC_ALL=C.UTF-8

work=$(mktemp -d)
socket="strcomp-e2e-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

t() { tmux -L "$socket" "$@"; }
pane_text() { t capture-pane -p -t str; }
pane_colours() { t capture-pane -p -e -t str; }

wait_for() {
  local how=-qF i
  if [ "$1" = -x ]; then how=-qxE; shift; fi
  for i in $(seq 1 400); do
    pane_text | grep $how -- "$1" && return 0
    sleep 0.05
  done
  fail "the pane never showed: $1"
  pane_text
  return 1
}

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

t -f /dev/null new-session -d -s str -x 80 -y 25 \
  "cd '$work' && env -i PATH=/usr/bin:/bin HOME='$work' LANG=C.UTF-8 TERM=tmux-256color PS1='$ ' \
     ASAN_OPTIONS='${ASAN_OPTIONS:-}' UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' sh"
t set-option -t str status off >/dev/null
sleep 0.2

for sig in INT TERM HUP QUIT PIPE XFSZ USR1 USR2 ALRM VTALRM PROF XCPU SEGV BUS FPE ILL ABRT TRAP SYS; do
  rm -f "$work/pid"
  t send-keys -t str "clear; sh run.sh '$strcomp'" Enter
  wait_for "AMBREL_TEST_STOP definitions" || exit 1
  grep -qF $'\e[93m*** Ambrel 1.0 String Compiler ***' <<<"$(pane_colours)" || fail "SIG$sig: the console lines are not yellow"
  kill -s "$sig" "$(cat "$work/pid")"
  wait_for -x "EXIT=[0-9]+" || exit 1
  want=$((128 + $(kill -l "$sig")))
  grep -q "^EXIT=$want$" <<<"$(pane_text)" || fail "SIG$sig: exit code $(pane_text | grep EXIT=), not $want"
  # The last colour set before the shell's line is the normal one again (the
  # capture writes a colour where it changes, so it may stand lines before).
  before_exit=$(pane_colours | sed '/EXIT=/q')
  last_colour=$(grep -o $'\e\\[[0-9;]*m' <<<"$before_exit" | tail -n 1)
  case "$last_colour" in
    $'\e[39m' | $'\e[0m' | $'\e[m') ;;
    *) fail "SIG$sig: the colour was not given back: $(cat -v <<<"$last_colour")" ;;
  esac
  [ "$(cat "$work/MSTRCLR.DAT")" = "the previous data file" ] || fail "SIG$sig: the previous data file changed"
  [ -z "$(ls -A "$work" | grep '^\.')" ] || fail "SIG$sig: files left: $(ls -A "$work")"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
