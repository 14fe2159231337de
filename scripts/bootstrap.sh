#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, skipping what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config ccache mold
  libsqlite3-dev sqlite3 libmicrohttpd-dev libssl-dev nlohmann-json3-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev wrk
  chromium xdg-utils
  curl iproute2
  cups printer-driver-cups-pdf poppler-utils
  # M-Pesa statements as Excel workbooks (.xlsx, .xls) and the PDF statement's text (poppler-utils)
  libzip-dev libexpat1-dev libfreexl-dev
)

# Node.js may come from elsewhere than Debian (with its own npm): only the commands matter.
command -v node >/dev/null || debian_packages+=(nodejs)
command -v npm >/dev/null || debian_packages+=(npm)
scripts/install_packages.sh "${debian_packages[@]}"

# npm packages, reinstalled whenever the lock file changes.
if ! cmp -s package-lock.json node_modules/.installed-lock.json; then
  echo "Installing npm packages"
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.installed-lock.json
fi
