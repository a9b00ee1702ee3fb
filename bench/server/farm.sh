#!/usr/bin/env bash
# What a farming client gains, loopback only: ovantis_server_farm (bench/server/FarmClient.cpp)
# plays one-card rounds as fast as the server lets it for SECONDS against a fresh ovantis-server
# on SQLite with its default settings (the round clock and the reward budget on), once finishing
# at once, once waiting WAIT_MS per round (the shortest wait after which a result may carry
# anything with the default slack) and once waiting 15.4 s (two numbers: the round may have
# ended), claiming coins, and once more at 15.4 s claiming experience; then the WAIT_MS run
# without slack. After each run `admin audit` checks the ledger.
# Environment: OVANTIS_FARM_SECONDS (10), OVANTIS_FARM_WAIT_MS (10400: 12.4 s less the 2 s slack),
# OVANTIS_FARM_BUDGET (on; off: the reward budget off, to compare).
# usage: bench/server/farm.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --build --preset release --target ovantis-server ovantis_server_farm)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
farm="$build/bench/server/ovantis_server_farm"
seconds="${OVANTIS_FARM_SECONDS:-10}"
wait_ms="${OVANTIS_FARM_WAIT_MS:-10400}"
budget="${OVANTIS_FARM_BUDGET:-on}"
[ -x "$server" ] && [ -x "$farm" ] || { echo "build ovantis-server and ovantis_server_farm in $build first" >&2; exit 1; }
work="$(mktemp -d /tmp/ovantis-farm.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

run() {  # $1 name, $2 slack (empty: the default), $3 wait in ms, $4 coins or exp
  mkdir -p "$work/$1"
  printf '[server]\nlog_requests = false\nport_file = %s/port\n' "$work/$1" > "$work/$1/settings.ini"
  [ -n "$2" ] && printf '[rules]\nround_time_slack_seconds = %s\n' "$2" >> "$work/$1/settings.ini"
  [ "$budget" = off ] && printf '[budget]\nenabled = false\n' >> "$work/$1/settings.ini"
  "$server" --config "$work/$1/settings.ini" --listen 127.0.0.1:0 --data "$work/$1" \
    --database "sqlite:$work/$1/ovantis.db" > /dev/null 2> "$work/$1/server.log" &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/$1/port" ] && break; sleep 0.05; done
  echo "== $1 (round_time_slack_seconds ${2:-2, the default}; reward budget $budget)"
  "$farm" "$(cat "$work/$1/port")" "$seconds" "$3" "" "${4:-coins}"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  echo "  rate-limit log lines: $(grep -c '^rate limit' "$work/$1/server.log" || true)"
  echo "  results the budget cut: $(grep -c 'reward budget: user' "$work/$1/server.log" || true) (logged, at most 50 a second)"
  echo "  audit: $("$server" --config "$work/$1/settings.ini" --data "$work/$1" \
    --database "sqlite:$work/$1/ovantis.db" admin audit 2>&1 | tail -n 1)"
}

run at-once "" 0
run waiting "" "$wait_ms"
run two-numbers "" 15400
run two-numbers-exp "" 15400 exp
run no-slack-waiting 0 "$wait_ms"
