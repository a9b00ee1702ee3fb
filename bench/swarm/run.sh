#!/usr/bin/env bash
# The swarm, loopback only: BOTS real game clients (`ovantis --headless --route bot`, real pace,
# each its own process, seed, player (host.device_name) and data folder) play for MINUTES against
# one ovantis-server on SQLite, one on PostgreSQL, or (nginx) the deployment recipe
# scripts/deploy-local: two servers behind nginx over one PostgreSQL, with their own store key
# (handed to the bots' desktop store) and the limits trusting nginx's X-Real-IP.
# Printed: the load before, rounds and screens played, client failures (must be 0), the server's
# requests per second and p50/p99 latency (from its request log), server CPU per round, the RSS
# of the server (start, peak, end) and of one client, the audit, and for every bot its last shown
# balances against `ovantis-server admin user show` (an open round's cost, charged when it is
# closed, is counted).
# Environment: OVANTIS_SWARM_BOTS (50), OVANTIS_SWARM_MINUTES (10), OVANTIS_SWARM_SETUP (sqlite,
# postgres or nginx), OVANTIS_SWARM_FAST=1 (virtual time instead of real pace, for a quick try).
# usage: bench/swarm/run.sh [BUILD_DIR]   (default build/release: cmake --build --preset release
#        --target ovantis ovantis-server ovantis-assets)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
game="$build/game/app/ovantis"
bots="${OVANTIS_SWARM_BOTS:-50}"
minutes="${OVANTIS_SWARM_MINUTES:-10}"
setup="${OVANTIS_SWARM_SETUP:-sqlite}"
pace="--headless"
[ "${OVANTIS_SWARM_FAST:-0}" = 1 ] && pace="--fast"
[ -x "$server" ] && [ -x "$game" ] || { echo "build ovantis and ovantis-server in $build first" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-swarm.XXXXXX)"
chmod 755 "$work"
server_pid=""
bot_pids=()
cleanup() {
  for pid in "${bot_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -d "$work/deploy" ] && "$root/scripts/deploy-local" stop "$work/deploy" >/dev/null 2>&1 || true
  [ -d "$work/pg" ] && "$root/scripts/pg-cluster" stop "$work/pg" >/dev/null 2>&1 || true
  [ "${OVANTIS_SWARM_KEEP:-0}" = 1 ] && { echo "kept: $work"; return; }
  rm -rf "$work"
}
trap cleanup EXIT

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }

# The server's settings: its request log kept for the latencies, the rate limits and the
# round-time check as they are by default. The bots all come from one address: the new guests
# per address a minute are raised only when BOTS is above the default 60 (and said so).
mkdir -p "$work/server"
cat > "$work/server/settings.ini" <<INI
[server]
log_requests = true
port_file = $work/server/port
INI
if [ "$bots" -gt 60 ]; then
  printf '[limits]\nguest_accounts_per_address_per_minute = %s\n' "$((bots + 10))" >> "$work/server/settings.ini"
  echo "limits: new guests per address a minute raised to $((bots + 10)) (all $bots bots come from one address)"
fi
if [ "$pace" = "--fast" ]; then
  # Virtual time finishes rounds long before the server's clock says they could, and plays an
  # evening's rounds in minutes, which the reward budget would cut.
  printf '[rules]\nround_time_slack_seconds = 1000000000\n[budget]\nenabled = false\n' >> "$work/server/settings.ini"
fi

database=""
case "$setup" in
sqlite) database="sqlite:$work/server/ovantis.db" ;;
postgres)
  if [ -n "${OVANTIS_BENCH_PG_URL:-}" ]; then database="$OVANTIS_BENCH_PG_URL"
  else database="$("$root/scripts/pg-cluster" start "$work/pg")"; fi ;;
nginx) ;;
*) echo "OVANTIS_SWARM_SETUP is sqlite, postgres or nginx" >&2; exit 2 ;;
esac

admin_config="$work/server/settings.ini"
admin() { "$server" admin "$@" --config "$admin_config" --data "$work/server" ${database:+--database "$database"}; }

server_pids=()
host_key=""
if [ "$setup" = nginx ]; then
  [ "$pace" = "--fast" ] && { echo "nginx runs at real pace only" >&2; exit 2; }
  url="$(OVANTIS_SERVER_BIN="$server" "$root/scripts/deploy-local" start "$work/deploy" | tail -n 1)"
  while read -r _ _ _ pid; do server_pids+=("$pid"); done < "$work/deploy/servers"
  admin_config="$(ls "$work"/deploy/*.ini | grep -v nginx | head -n 1)"
  database=""
  host_key="$work/deploy/store-private.pem"
else
  "$server" --config "$work/server/settings.ini" --listen 127.0.0.1:0 --data "$work/server" \
    --database "$database" > "$work/server/server.out" 2> "$work/server/server.log" &
  server_pid=$!
  server_pids=("$server_pid")
  for _ in $(seq 1 200); do [ -s "$work/server/port" ] && break; sleep 0.05; done
  [ -s "$work/server/port" ] || { cat "$work/server/server.log" >&2; exit 1; }
  url="http://127.0.0.1:$(cat "$work/server/port")/Ovantis"
fi
servers_rss() { local t=0; for p in "${server_pids[@]}"; do t=$((t + $(rss_kb "$p"))); done; echo "$t"; }
servers_cpu() { local t=0; for p in "${server_pids[@]}"; do t="$(python3 -c "print($t + $(cpu_seconds "$p"))")"; done; echo "$t"; }

echo "== swarm: $bots bots for $minutes min ($pace) on $setup at $url"
echo "load before: $(uptime)"
server_rss_start="$(servers_rss)"; c0="$(servers_cpu)"
t0="$(date +%s.%N)"
for i in $(seq 1 "$bots"); do
  dir="$work/bot$i"
  mkdir -p "$dir/data"
  printf 'data_dir = %s/data\n[host]\ndevice_name = swarm-bot-%s\n' "$dir" "$i" > "$dir/settings.ini"
  [ -n "$host_key" ] && printf 'store_private_key_file = %s\n' "$host_key" >> "$dir/settings.ini"
  # Each bot in a subshell that writes its exit status: the shell's own record of a background
  # process's status is not kept for every one of many.
  (
    OVANTIS_SETTINGS="$dir/settings.ini" SDL_AUDIODRIVER=dummy \
      "$game" "$pace" --server "$url" --route bot --seed "$i" --minutes "$minutes" \
      --transcript "$dir/transcript.txt" > "$dir/out.txt" 2> "$dir/err.txt"
    echo "$?" > "$dir/status"
  ) &
  bot_pids+=("$!")
  sleep 0.1  # players arrive over a few seconds, not in one instant
done

# While they play: the server's and the first bot's memory.
server_rss_peak="$server_rss_start"; client_rss_peak=0
while :; do
  alive=0
  for pid in "${bot_pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
  [ "$alive" -eq 0 ] && break
  r="$(servers_rss)"; [ "$r" -gt "$server_rss_peak" ] && server_rss_peak="$r"
  client="$(pgrep -P "${bot_pids[0]}" | head -n 1 || true)"
  if [ -n "$client" ]; then
    r="$(rss_kb "$client")"; [ "${r:-0}" -gt "$client_rss_peak" ] && client_rss_peak="$r"
  fi
  sleep 2
done
failures=0
for i in $(seq 1 "$bots"); do
  if [ "$(cat "$work/bot$i/status" 2>/dev/null)" != 0 ]; then
    failures=$((failures + 1))
    echo "bot $i failed (exit status $(cat "$work/bot$i/status" 2>/dev/null || echo unknown)):"
    grep -v '^info:' "$work/bot$i/err.txt" | tail -n 15 | sed 's/^/  /'
  fi
done
bot_pids=()
t1="$(date +%s.%N)"
c1="$(servers_cpu)"; server_rss_end="$(servers_rss)"

# Every bot's last shown balances against the server's books.
mismatches=0; rounds=0; screens=""
for i in $(seq 1 "$bots"); do
  line="$(grep -h 'ovantis: the bot (user ' "$work/bot$i/out.txt" | tail -n 1 || true)"
  [ -n "$line" ] || continue
  user="$(sed -E 's/.*the bot \(user ([0-9]+)\).*/\1/' <<<"$line")"
  shown="$(sed -E 's/.* actions \(([^)]*)\).*/\1/' <<<"$line")"
  rounds=$((rounds + $(sed -E 's/.* is done: ([0-9]+) rounds.*/\1/' <<<"$line")))
  screens="$screens $(grep -h 'the bot meets ' "$work/bot$i/out.txt" | sed -E 's/.*meets ([^ ]+) after.*/\1/' | tr '\n' ' ')"
  stored="$(admin user show "$user" 2>/dev/null | awk '
    $1 == "level" {l=$2} $1 == "coins" {c=$2} $1 == "chips" {h=$2} $1 == "keys" {k=$2}
    $1 == "open_round_cost" {o=$2}
    END {printf "level %s, %s coins, %s chips, %s keys", l, c, h - o, k}')"
  if [ "$shown" != "$stored" ]; then
    mismatches=$((mismatches + 1)); echo "bot $i (user $user) shows \"$shown\", the server keeps \"$stored\""
  fi
done

log="$work/server/server.log"
[ "$setup" = nginx ] && log="$(ls "$work"/deploy/*.log 2>/dev/null | grep -v nginx | tr '\n' ' ')"
python3 - "$t0" "$t1" "$c0" "$c1" "$rounds" $log <<'PY'
import re, sys
t0, t1, c0, c1, rounds = map(float, sys.argv[1:6])
ms = []
for path in sys.argv[6:]:
    try:
        for line in open(path, errors="replace"):
            m = re.search(r" (\d+(?:\.\d+)?)ms ", line)
            if m: ms.append(float(m.group(1)))
    except OSError:
        pass
ms.sort()
q = lambda p: ms[min(len(ms) - 1, int(p * len(ms)))] if ms else 0
span = t1 - t0
print(f"requests: {len(ms)} in {span:.0f} s = {len(ms) / span:.1f}/s; p50 {q(0.5):.2f} ms, p99 {q(0.99):.2f} ms")
if c1 > 0 and rounds:
    print(f"server cpu: {c1 - c0:.2f} s, {(c1 - c0) / rounds * 1000:.2f} ms per round")
PY
echo "rounds: $rounds; screens met: $(tr ' ' '\n' <<<"$screens" | tr '+' '\n' | sort -u | grep -c . || true) kinds"
echo "client failures: $failures; balance mismatches: $mismatches"
echo "server rss: start $((server_rss_start / 1024)) MB, peak $((server_rss_peak / 1024)) MB, end $((server_rss_end / 1024)) MB; one client peak $((client_rss_peak / 1024)) MB"
echo "audit: $(admin audit 2>&1 | tail -n 1)"
echo "load after: $(uptime | sed 's/.*load/load/')"
[ "$failures" -eq 0 ] && [ "$mismatches" -eq 0 ]
