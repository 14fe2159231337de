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
# (they wait on sockets, child programs and the browser much of the time) without slowing them.
# It is paused while the browser tests that time the page run.
sanitized_build=""
if [ "$quick" = 0 ]; then
  mkdir -p build
  setsid nice -n 19 scripts/build_sanitized.sh >build/sanitized-build.log 2>&1 &
  sanitized_build=$!
  trap '[ -z "$sanitized_build" ] || kill -TERM -- -"$sanitized_build" 2>/dev/null
        resume_sanitized_build' EXIT
fi
pause_sanitized_build() { [ -z "$sanitized_build" ] || kill -STOP -- -"$sanitized_build" 2>/dev/null || true; }
resume_sanitized_build() { [ -z "$sanitized_build" ] || kill -CONT -- -"$sanitized_build" 2>/dev/null || true; }
# The background build's result: its log is shown when it failed.
wait_for_sanitized_build() {
  local rc=0
  wait "$sanitized_build" || rc=$?
  sanitized_build=""
  if [ "$rc" != 0 ]; then
    tail -n 60 build/sanitized-build.log
    return "$rc"
  fi
}

stage "ctest" scripts/run_ctest.sh build

# Browser tests: the built program in a real (headless) Chromium, three test files at a time; then
# the files that time the page (long tasks while typing and sorting a 10,000-member register)
# on their own, so that another file's browser does not take their processor time.
timed_browser_tests=(tests/ui/big_group.test.mjs)
browser_tests() {
  local others=()
  for file in tests/ui/*.test.mjs; do
    [[ " ${timed_browser_tests[*]} " == *" $file "* ]] || others+=("$file")
  done
  export TANDARO_DIST_DIR="$PWD/build/dist" TANDARO_ARTIFACT_DIR="$PWD/build/test-artifacts"
  local rc=0
  # One file more than there are cores: each file's time is partly the browser's start and the
  # server's answers, so a third file fills what two leave idle.
  node --test --test-concurrency="$(( $(nproc) + 1 ))" "${others[@]}" || rc=$?
  pause_sanitized_build
  node --test "${timed_browser_tests[@]}" || rc=$?
  resume_sanitized_build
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
  stage "sanitizer run" scripts/run_sanitizers.sh
  stage "fuzz run" scripts/run_fuzz.sh 20
fi

print_stage_table
