#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/check_layers.sh
scripts/build.sh
(cd build && ctest --output-on-failure -j "$(nproc)")

# Browser tests: the built program in a real (headless) Chromium.
if compgen -G "tests/ui/*.test.mjs" >/dev/null; then
  TANDARO_DIST_DIR="$PWD/build/dist" TANDARO_ARTIFACT_DIR="$PWD/build/test-artifacts" \
    node --test --test-concurrency=1 tests/ui/
fi

# The unit and API tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/run_sanitizers.sh

# Each fuzz target for a short, bounded time (scripts/run_fuzz.sh 600 for a long run).
scripts/run_fuzz.sh 20
