#!/usr/bin/env bash
# The log under a flood of malformed requests, loopback only: wrk sends GET requests that declare
# a body (each answered 400 and closed) for SECONDS over 64 connections
# to one ovantis-server on SQLite that logs to a file, once without a limit on error lines (as the
# log was before it had one) and once with the default limit; printed: requests answered, the
# log's bytes and lines, and the bytes per second of flood.
# Environment: OVANTIS_FLOOD_SECONDS (20).
# usage: bench/server/log-flood.sh [BUILD_DIR]   (a release build, by default build/release)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
seconds="${OVANTIS_FLOOD_SECONDS:-20}"
[ -x "$server" ] || { echo "build ovantis-server in $build first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (Debian package wrk)" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-flood.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/flood.lua" <<'LUA'
-- A GET that declares a body: refused with 400 and closed.
request = function()
  return "GET /Ovantis/user_new/loginUser HTTP/1.1\r\nHost: flood\r\nContent-Length: 2\r\n\r\nxx"
end
LUA

run() {  # $1 name, $2 error lines per second
  mkdir -p "$work/$1"
  cat > "$work/$1/settings.ini" <<INI
[server]
port_file = $work/$1/port
[log]
file = $work/$1/server.log
error_lines_per_second = $2
INI
  "$server" --config "$work/$1/settings.ini" --listen 127.0.0.1:0 --data "$work/$1" \
    > "$work/$1/server.out" 2> "$work/$1/server.err" &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/$1/port" ] && break; sleep 0.05; done
  [ -s "$work/$1/port" ] || { cat "$work/$1/server.err" >&2; exit 1; }
  local before; before="$(stat -c %s "$work/$1/server.log")"
  local answered
  answered="$(wrk -t2 -c64 -d"${seconds}s" -s "$work/flood.lua" "http://127.0.0.1:$(cat "$work/$1/port")/" 2>&1 \
    | sed -n 's/^ *\([0-9]*\) requests in.*/\1/p')"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  local after lines
  after="$(stat -c %s "$work/$1/server.log")"
  lines="$(wc -l < "$work/$1/server.log")"
  echo "$1 (error_lines_per_second = $2): $answered requests answered in ${seconds}s; log $before -> $after bytes ($lines lines), $(( (after - before) / seconds )) bytes/s"
  echo "  last line: $(tail -n 1 "$work/$1/server.log")"
}

echo "load before: $(uptime)"
run unlimited 1000000
run default 50
