#!/usr/bin/env bash
# Installs what is missing, builds, and starts the ledger (extra arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh
exec build/dist/tandaro "$@"
