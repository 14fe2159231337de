#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each one for the given number of seconds
# (default 20) on a scratch copy of its committed seed corpus; the committed corpus is never
# written. Fails when a target crashes, hangs or trips a check; the input that did it is kept in
# build-fuzz/findings/<target>/ and replays with: build-fuzz/<target> <that file>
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

# clang with its sanitizer and libFuzzer runtimes, from Debian.
scripts/install_packages.sh clang libclang-rt-dev

cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)"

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
rm -rf build-fuzz/findings

run_target() {
  local name="$1" work="$scratch/$1"
  mkdir -p "$work/corpus" "$work/tmp" "build-fuzz/findings/$name"
  cp fuzz/corpus/"$name"/* "$work/corpus/"
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  local rc=0
  TMPDIR="$work/tmp" "build-fuzz/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$name/" \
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
    echo "fuzz: the input is in build-fuzz/findings/$name/"
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: failing targets: ${failed[*]}"; exit 1; }
