#!/usr/bin/env bash
# Builds the unit and API test programs a second time, with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/, and runs them through ctest. Any sanitizer finding
# stops the test program, so the run fails. Needs what scripts/bootstrap.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

# Tests left out here: the Chromium screenshot renders documents in the (unsanitized) browser
# and checks nothing of ours that the other tests do not. Suites not built here are reported by
# ctest as "<name>_NOT_BUILT"; they run in the main build.
exclude='(^GoldenDocumentsTest\.RenderInChromium$|_NOT_BUILT$)'

# -O1 with line tables only builds about twice as fast as -O2 -g under the sanitizers and still
# gives file and line in every report; assertions stay on.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Under the sanitizers at -O1, GCC reports "may be used uninitialized" inside the standard
# library's own std::regex and std::function; the main build checks our code for it at -O2.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_CXX_FLAGS="$sanitize -Wno-maybe-uninitialized" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build-asan -j "$(nproc)" --target ledger_tests documents_tests api_tests app_tests \
  platform_tests suite_tests

# Not used: strict_string_checks (makes libc string calls on megabyte bodies quadratic) and
# detect_stack_use_after_return (slows the HTTP tests by about half).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd build-asan
ctest --output-on-failure -j "$(nproc)" -E "$exclude"
