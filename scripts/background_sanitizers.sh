#!/usr/bin/env bash
# The test command's background half, started by scripts/test.sh at the lowest priority: the
# instrumented build, then the sanitizer run. The run waits until the foreground has finished
# ctest and the browser tests that time the page (it creates the file named below), so it shares
# the cores only with the browser tests, which leave most of them idle. Each half writes its own
# log in build/, and the build's exit status to build/sanitized-build.rc; this script's own exit
# status is the sanitizer run's.
#
#   scripts/background_sanitizers.sh START_FILE
set -uo pipefail
cd "$(dirname "$0")/.."
start_file=$1

rc=0
scripts/build_sanitized.sh >build/sanitized-build.log 2>&1 || rc=$?
echo "$rc" >build/sanitized-build.rc
[ "$rc" = 0 ] || exit "$rc"

while [ ! -e "$start_file" ]; do sleep 1; done
exec scripts/run_sanitizers.sh >build/sanitizer-run.log 2>&1
