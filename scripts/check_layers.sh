#!/usr/bin/env bash
# Fails when code reaches across a layer it must not: the ledger store into the server, the
# documents or the framework; the framework into the ledger or its server; or product code
# outside platform/ straight into the operating system.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=0
# Prints every match of the pattern in the folders' sources and marks the run failed.
forbid() {
  local why=$1 pattern=$2
  shift 2
  local found
  found=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$@" 2>/dev/null)
  if [[ -n $found ]]; then
    echo "Layer check: $why"
    echo "$found"
    failed=1
  fi
}

forbid "base/ includes another layer" '#include "(platform|api|ledger|documents|suite|http|app)/' base
forbid "ledger/ includes the server, the documents or the framework" \
  '#include "(api|documents|suite|http)/' ledger
forbid "http/ includes a layer above it" \
  '#include "(api|ledger|documents|suite|app)/' http
forbid "documents/ includes the server or the framework" \
  '#include "(api|suite|http)/' documents
forbid "suite/ includes the ledger or its server" \
  '#include "(api|ledger|documents|app)/' suite
forbid "api/ includes the framework (app/ wires them together)" \
  '#include "(suite|app)/' api

forbid "SQL outside ledger/ (the store offers row readers)" \
  '\b(OpenQuery|Prepare)\s*\(|"\s*(SELECT|INSERT|UPDATE|DELETE|WITH) ' api documents suite http app base

product=(app api http ledger documents suite base)
forbid "system headers outside platform/" \
  '#include <(unistd\.h|sys/[^>]*|fcntl\.h|arpa/[^>]*|netinet/[^>]*|dlfcn\.h|spawn\.h|dirent\.h|termios\.h|ifaddrs\.h|netdb\.h|poll\.h|signal\.h|pwd\.h)>' \
  "${product[@]}"
forbid "the environment read outside platform/" '\b(getenv|secure_getenv|setenv|putenv)\s*\(' \
  "${product[@]}"
forbid "files or folders reached outside platform/" \
  '#include <(filesystem|fstream)>|std::filesystem::|\b(chdir|getcwd|opendir|stat)\s*\(' "${product[@]}"

if [[ $failed -eq 0 ]]; then echo "Layer check: passed"; fi
exit $failed
