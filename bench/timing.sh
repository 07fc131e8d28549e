# Timing for the benchmark scripts, sourced by them: one run of a command
# with its wall time and peak memory (GNU time, /usr/bin/time, Debian
# package time) or with its wall time alone, the median, the largest and
# the smallest of a column of numbers.

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time: apt-get install time)" >&2; exit 2; }

# run_timed MEMFILE COMMAND...: runs the command, its standard output to
# /dev/null, and prints "<microseconds> <peak KiB>"; MEMFILE holds GNU
# time's report.
run_timed() {
  local mem=$1 t0 t1
  shift
  t0=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$mem" "$@" > /dev/null
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000)) $(tail -n 1 "$mem")"
}

# run_wall COMMAND...: runs the command, its standard output to /dev/null,
# and prints its wall time in microseconds, with no GNU time started in
# between (for starts of a millisecond or less).
run_wall() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" > /dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

# Microseconds as seconds with the given number of decimals.
seconds() { awk -v u="$1" -v d="$2" 'BEGIN { printf "%.*f", d, u / 1e6 }'; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g | tail -n 1; }
smallest() { sort -g | head -n 1; }
