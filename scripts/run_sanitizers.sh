#!/usr/bin/env bash
# Runs the unit and API tests of the instrumented build (build-asan/, made by
# scripts/build_sanitized.sh, which this calls first) through ctest. Any sanitizer finding stops
# the test program, so the run fails. Needs what scripts/bootstrap.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build_sanitized.sh ledger_tests documents_tests api_tests app_tests platform_tests suite_tests

# Tests left out here: the Chromium screenshot renders documents in the (unsanitized) browser
# and checks nothing of ours that the other tests do not. Suites not built here are reported by
# ctest as "<name>_NOT_BUILT"; they run in the main build.
exclude='(^GoldenDocumentsTest\.RenderInChromium$|_NOT_BUILT$)'

# Not used: strict_string_checks (makes libc string calls on megabyte bodies quadratic) and
# detect_stack_use_after_return (slows the HTTP tests by about half).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
scripts/run_ctest.sh build-asan -E "$exclude"
