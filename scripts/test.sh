#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Prints how long each stage took.
#
#   scripts/test.sh           # everything: what CI runs
#   scripts/test.sh --quick   # a developer's loop: layer check, build, ctest and the browser
#                             # tests, without the sanitizer and fuzz stages
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

source scripts/stages.sh

stage "install check" scripts/bootstrap.sh
stage "layer check" scripts/check_layers.sh
stage "build" scripts/build.sh

# The instrumented build of the sanitizer and fuzz stages starts now, in the background at the
# lowest priority, so it uses the processor time that ctest and the browser tests leave idle
# (they wait on sockets, child programs and the browser much of the time) without slowing them;
# it is paused while the browser tests that time the page run. Once those have run, the
# sanitizer run follows it there, beside the rest of the browser tests.
background=""
sanitizer_run_may_start=build/sanitizer-run-may-start
if [ "$quick" = 0 ]; then
  mkdir -p build
  rm -f "$sanitizer_run_may_start" build/sanitized-build.rc
  setsid nice -n 19 scripts/background_sanitizers.sh "$sanitizer_run_may_start" &
  background=$!
  trap '[ -z "$background" ] || kill -TERM -- -"$background" 2>/dev/null
        resume_background' EXIT
fi
pause_background() { [ -z "$background" ] || kill -STOP -- -"$background" 2>/dev/null || true; }
resume_background() { [ -z "$background" ] || kill -CONT -- -"$background" 2>/dev/null || true; }
let_sanitizer_run_start() { [ -z "$background" ] || touch "$sanitizer_run_may_start"; }
# The background build's result; its log is shown when it failed.
wait_for_sanitized_build() {
  until [ -e build/sanitized-build.rc ]; do
    if ! jobs -rp | grep -qx "$background"; then
      tail -n 60 build/sanitized-build.log
      return 1
    fi
    sleep 1
  done
  local rc
  rc=$(cat build/sanitized-build.rc)
  if [ "$rc" != 0 ]; then
    tail -n 60 build/sanitized-build.log
    return "$rc"
  fi
}
# The background sanitizer run's result: its summary, or its log's end when it failed.
wait_for_sanitizer_run() {
  local rc=0
  wait "$background" || rc=$?
  background=""
  if [ "$rc" != 0 ]; then
    tail -n 150 build/sanitizer-run.log
    return "$rc"
  fi
  grep -E 'tests passed|Total Test time' build/sanitizer-run.log
}

stage "ctest" scripts/run_ctest.sh build

# Browser tests: the built program in a real (headless) Chromium. First the files that time the
# page (long tasks while typing and sorting a 10,000-member register), on their own with the
# background paused, so that nothing else takes their processor time; then the others, several
# files at a time, with the sanitizer run beside them.
timed_browser_tests=(tests/ui/big_group.test.mjs)
browser_tests() {
  local others=()
  for file in tests/ui/*.test.mjs; do
    [[ " ${timed_browser_tests[*]} " == *" $file "* ]] || others+=("$file")
  done
  export TANDARO_DIST_DIR="$PWD/build/dist" TANDARO_ARTIFACT_DIR="$PWD/build/test-artifacts"
  local rc=0
  pause_background
  node --test "${timed_browser_tests[@]}" || rc=$?
  resume_background
  let_sanitizer_run_start
  # One file more than there are cores: each file's time is partly the browser's start and the
  # server's answers, so a third file fills what two leave idle.
  node --test --test-concurrency="$(( $(nproc) + 1 ))" "${others[@]}" || rc=$?
  return "$rc"
}
if compgen -G "tests/ui/*.test.mjs" >/dev/null; then
  stage "browser tests" browser_tests
fi

if [ "$quick" = 0 ]; then
  # The unit and API tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and each
  # fuzz target for a short, bounded time (scripts/run_fuzz.sh 600 for a long run). Both come
  # from one instrumented build in build-asan/.
  stage "sanitizer and fuzz build" wait_for_sanitized_build
  let_sanitizer_run_start
  stage "sanitizer run" wait_for_sanitizer_run
  stage "fuzz run" scripts/run_fuzz.sh 20
fi

print_stage_table
