#!/usr/bin/env bash
# Runs the GoogleTest suites of one build folder through ctest, every core busy from the start:
# the tests known to take long are started first, so no core waits at the end on one slow test,
# and two tests run per core, since most of them spend part of their time waiting on sockets,
# child programs and timers.
#
#   scripts/run_ctest.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
ctest --test-dir "$dir" --output-on-failure -j "$(( $(nproc) * 2 ))" "$@"
