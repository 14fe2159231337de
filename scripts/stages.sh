# Sourced by the test command: runs named stages, stops at the first that fails, and prints a
# table of how long each took (also kept in build/test-stages.txt).

stage_rows=()

# stage NAME COMMAND [ARGS...]: runs the command as one timed stage.
stage() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS rc=0
  "$@" || rc=$?
  stage_rows+=("$(awk -v n="$name" -v s=$((SECONDS - start)) 'BEGIN { printf "%-26s %6.1f", n, s / 60 }')")
  if [ "$rc" != 0 ]; then
    echo "== $name FAILED (exit $rc)"
    print_stage_table
    exit "$rc"
  fi
}

print_stage_table() {
  local table
  table="$(printf '%-26s %6s\n' stage minutes; printf '%s\n' "${stage_rows[@]}")"
  mkdir -p build
  echo "$table" | tee build/test-stages.txt
}
