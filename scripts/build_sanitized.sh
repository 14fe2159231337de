#!/usr/bin/env bash
# Builds the instrumented build in build-asan/: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, every source also compiled with libFuzzer's coverage
# (-fsanitize=fuzzer-no-link). From one compile of the program's code come the unit and API test
# programs that scripts/run_sanitizers.sh runs and the fuzz targets that scripts/run_fuzz.sh runs.
# Any sanitizer finding stops the program, so a test or a fuzz target fails.
#
#   scripts/build_sanitized.sh            # the test programs and the fuzz targets
#   scripts/build_sanitized.sh TARGET...  # only these targets
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cmake_generator.sh

# clang with its sanitizer and libFuzzer runtimes, from Debian.
scripts/install_packages.sh clang libclang-rt-dev

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 with line tables only builds about twice as fast as -O2 -g under the sanitizers and still
# gives file and line in every report; assertions stay on. The main build checks the warnings.
cmake -S . -B build-asan $(cmake_generator build-asan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS="$sanitize -fsanitize=fuzzer-no-link" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DTANDARO_WARNINGS=OFF -DTANDARO_FUZZ=ON >/dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ledger_tests documents_tests api_tests app_tests platform_tests
                                    suite_tests fuzz_targets)
cmake --build build-asan -j "$(nproc)" --target "${targets[@]}"
