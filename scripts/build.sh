#!/usr/bin/env bash
# Configures and builds everything into build/ (the runnable program lands in build/dist/).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/cmake_generator.sh
cmake -S . -B build $(cmake_generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
