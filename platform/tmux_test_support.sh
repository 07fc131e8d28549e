# Helpers for the terminal tests that run a program under tmux, sourced by
# them (never by the programs): the skip without tmux, a scratch directory,
# a private tmux server removed at the end, failures counted, the pane's text
# and colours, waiting for a text, a plain shell in an 80 x 25 pane, and the
# final verdict. Before sourcing, set program (the path given to the test)
# and pane (the session's name).

if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# Character-wise cuts of the captured lines.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
socket="$pane-e2e-$$"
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
pane_text() { t capture-pane -p -t "$pane"; }
pane_colors() { t capture-pane -p -e -t "$pane"; }

# Waits up to 20 s until the pane shows the text (with -x: a whole line
# matching the extended regular expression).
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

# Steps whose screens could be mistaken for each other: step NAME COMMAND
# types "clear; COMMAND; echo END-NAME" and returns once the line the step
# before ended with has left the screen (cleared, or behind a program's full
# screen), so that nothing the earlier step left is read as this one's;
# step_end waits for this step's END line. The quotes keep the typed line
# from ever holding the marker's text.
last_step=
step() {
  local name=$1 i
  t send-keys -t "$pane" "clear; $2; echo \"END-\"$name" Enter
  local previous=$last_step
  last_step=$name
  [ -z "$previous" ] && return 0
  for i in $(seq 1 400); do
    pane_text | grep -qxF -- "END-$previous" || return 0
    sleep 0.05
  done
  fail "the screen of step $previous was never cleared"
  return 1
}
step_end() { wait_for -x "END-$last_step"; }

# Waits up to 20 s until the file holds something (a process number that a
# step's run writes, after the step removed the old file).
wait_file() {
  local i
  for i in $(seq 1 400); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  fail "$1 was never written"
  return 1
}

# A plain shell in an 80 x 25 pane, in a UTF-8 locale, in the scratch directory.
start_shell() {
  t -f /dev/null new-session -d -s "$pane" -x 80 -y 25 \
    "cd '$work' && env -i PATH=/usr/bin:/bin HOME='$work' LANG=C.UTF-8 TERM=tmux-256color PS1='$ ' \
       ASAN_OPTIONS='${ASAN_OPTIONS:-}' UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' sh"
  t set-option -t "$pane" status off >/dev/null
  sleep 0.2
}

# Ends the test with its verdict.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all terminal checks passed"
  exit 0
}
