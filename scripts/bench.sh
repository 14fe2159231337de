#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints one table: each figure, its baseline measured in the
# same run, the ratio and the target, then the server's peak memory under HTTP load on a large
# generated ledger. It reports and never fails on a figure.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh >/dev/null
scripts/build.sh >/dev/null || { echo "build failed"; exit 1; }

log=$(mktemp)
for bench in build/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "running $(basename "$bench") ..." >&2
  "$bench" >>"$log" 2>&1 || echo "($(basename "$bench") exited with $?)" >&2
done

# Peak memory of the real program while it serves a 10,000-member ledger over HTTP.
work=$(mktemp -d)
cp -r build/dist "$work/app"
build/bench/make_ledger "$work/app" 10000 5000 300 100 500 150 1 >/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
TANDARO_PORT=$port "$work/app/tandaro" --headless >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
cat >"$work/receipt.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"memberId":7,"paymentMode":"CASH","sharesKES":100,"welfareKES":10}'
LUA
state_rps=$(wrk -t2 -c8 -d5s "http://127.0.0.1:$port/api/state" | awk '/Requests\/sec/ {print $2}')
receipt_rps=$(wrk -t2 -c8 -d5s -s "$work/receipt.lua" "http://127.0.0.1:$port/api/receipt" | awk '/Requests\/sec/ {print $2}')
peak_kib=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"; wait "$pid" 2>/dev/null
rm -rf "$work"

echo
printf '%-62s %14s %14s %-11s %7s %8s\n' "benchmark" "figure" "baseline" "unit" "ratio" "target"
printf '%.0s-' $(seq 121); echo
awk -F'\t' '$1 == "ROW" { printf "%-62s %14s %14s %-11s %7s %8s\n", $2, $3, $4, $5, $6, $7 }' "$log"
echo
echo "Real program on a 10,000-member ledger: GET /api/state ${state_rps:-?} req/s," \
     "POST /api/receipt ${receipt_rps:-?} req/s, peak memory ${peak_kib:-?} KiB"
rm -f "$log"
exit 0
