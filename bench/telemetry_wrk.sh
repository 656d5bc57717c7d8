#!/usr/bin/env bash
# Loads /api/telemetry on loopback with wrk while the record updates once a second.
#   bench/telemetry_wrk.sh [build folder]
set -euo pipefail
build="${1:-build}"
server="$build/bench/telemetry_load_server"
[ -x "$server" ] || { echo "build $server first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps)" >&2; exit 1; }

fifo="$(mktemp -u)"
mkfifo "$fifo"
"$server" 0 20 >"$fifo" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r port <"$fifo"
wrk -t4 -c64 -d10s --latency -H "Connection: close" "http://127.0.0.1:$port/api/telemetry"
