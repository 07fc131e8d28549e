# Timing for the benchmark scripts, sourced by them: one run of a command
# with its wall time and peak memory (GNU time, /usr/bin/time, Debian
# package time) or with its wall time alone, the median, the largest and
# the smallest of a column of numbers, and the fastest or the median of
# repeated starts.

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

# fastest COMMAND...: each command (a text for eval) run $runs times, the
# commands taken in turn so that all meet the same load; prints the fastest
# wall time of each in microseconds (run_wall), in the order given. Keeps
# its columns in $work/times.K.
fastest() {
  local i k cmd out=()
  for ((k = 1; k <= $#; k++)); do : > "$work/times.$k"; done
  for ((i = 0; i < runs; i++)); do
    k=1
    for cmd in "$@"; do
      run_wall eval "$cmd" >> "$work/times.$k"
      k=$((k + 1))
    done
  done
  for ((k = 1; k <= $#; k++)); do out+=("$(smallest < "$work/times.$k")"); done
  echo "${out[@]}"
}

# medians COMMAND...: as fastest, the median wall time of each instead.
medians() {
  local k out=()
  fastest "$@" > /dev/null
  for ((k = 1; k <= $#; k++)); do out+=("$(median < "$work/times.$k")"); done
  echo "${out[@]}"
}
