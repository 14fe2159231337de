#!/usr/bin/env bash
# Runs each fuzz target of fuzz/ (libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# built in build-asan/fuzz/ by scripts/build_sanitized.sh, which this calls first) for the given
# number of seconds (default 20) on a scratch copy of its committed seed corpus; the committed
# corpus is never written. Fails when a target crashes, hangs or trips a check; the input that
# did it is kept in build-asan/findings/<target>/ and replays with:
# build-asan/fuzz/<target> <that file>
#
#   scripts/run_fuzz.sh        # the short run of the test command
#   scripts/run_fuzz.sh 600    # a longer run, ten minutes per target
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [seconds_per_target]" >&2
  exit 2
fi

scripts/build_sanitized.sh fuzz_targets

targets=()
for src in fuzz/fuzz_*.cpp; do
  name="$(basename "$src" .cpp)"
  [ "$name" = fuzz_support ] || targets+=("$name")
done

# Scratch space: the working corpora, logs, and the ledgers the targets open. A memory-backed
# folder keeps the database targets fast where one is available.
scratch_parent="${TMPDIR:-/tmp}"
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
scratch="$(mktemp -d "$scratch_parent/tandaro-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
rm -rf build-asan/findings

run_target() {
  local name="$1" work="$scratch/$1"
  mkdir -p "$work/corpus" "$work/tmp" "build-asan/findings/$name"
  cp fuzz/corpus/"$name"/* "$work/corpus/"
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  local rc=0
  TMPDIR="$work/tmp" "build-asan/fuzz/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-asan/findings/$name/" \
    "$work/corpus" >"$work/log" 2>&1 || rc=$?
  echo "$rc" >"$work/rc"
}

# The targets run side by side, one per core.
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
  if [ "$(cat "$scratch/$name/rc" 2>/dev/null)" = 0 ]; then
    runs="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name/log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: $name ok ($runs inputs in ${seconds}s)"
  else
    failed+=("$name")
    echo "fuzz: $name FAILED; its log ends with:"
    tail -n 40 "$scratch/$name/log"
    echo "fuzz: the input is in build-asan/findings/$name/"
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: failing targets: ${failed[*]}"; exit 1; }
