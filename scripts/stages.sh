# Sourced by the test command: runs named stages, stops at the first that fails, and prints a
# table of how long each took (also kept in build/test-stages.txt).

stage_rows=()

# The processor time that this shell's finished child processes used so far, in seconds (user +
# system, fields 16 and 17 of /proc/<pid>/stat, in clock ticks).
children_cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($14 + $15) / hz }' "/proc/$$/stat"
}

# stage NAME COMMAND [ARGS...]: runs the command as one timed stage. Beside its minutes, the
# table shows how many cores the stage kept busy on average (processor time / wall time).
stage() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS cpu rc=0
  cpu=$(children_cpu_seconds)
  "$@" || rc=$?
  stage_rows+=("$(awk -v n="$name" -v s=$((SECONDS - start)) -v c="$(children_cpu_seconds)" \
    -v c0="$cpu" 'BEGIN { printf "%-26s %6.1f %6.1f", n, s / 60, (s > 0 ? (c - c0) / s : 0) }')")
  if [ "$rc" != 0 ]; then
    echo "== $name FAILED (exit $rc)"
    print_stage_table
    exit "$rc"
  fi
}

print_stage_table() {
  local table
  table="$(printf '%-26s %6s %6s\n' stage minutes cores; printf '%s\n' "${stage_rows[@]}")"
  mkdir -p build
  echo "$table" | tee build/test-stages.txt
}
