#!/usr/bin/env bash
# The load run, loopback only: PLAYERS simulated players (bench/server/PlayerLoad.cpp: sign-in,
# rounds, coin purchases in the shop, store purchases with receipts signed by the sandbox store
# key, tournament rounds with RE-PLAY) play for SECONDS against one ovantis-server with its
# default workers and pool, first on SQLite, then on PostgreSQL; after each run the server stops
# and `ovantis-server admin audit` checks every account against its ledger. Printed per run: the
# machine's load (uptime) before it, requests/s and latency percentiles by kind, every answer that
# was not the expected one, the server's CPU use, the audit's verdict, and how the server's
# /metrics counters moved over the run (scraped before and after it).
# PostgreSQL: a fresh database on the cluster that OVANTIS_BENCH_PG_URL names (dropped after
# the run), or, without it, a throwaway cluster of scripts/pg-cluster.
# Environment: OVANTIS_LOAD_PLAYERS (200), OVANTIS_LOAD_SECONDS (60), OVANTIS_LOAD_DATABASES
# ("sqlite postgres"), OVANTIS_LOAD_CHECKS ("on": the round-time check and the rate limits on;
# "off": both off, to measure what they cost), OVANTIS_LOAD_INI (settings lines added at the end
# of the server's settings file, e.g. "[database]\nsqlite_cache_kib = 2048", to compare settings).
# The server's memory is printed after each run: its peak and last resident size, and the last
# split into the heap (anonymous) and the mapped database file, each also as a proportional
# share (a page of the file mapped by several connections counts once).
# usage: bench/server/load.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --build --preset release --target ovantis-server ovantis_server_players)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
players_bin="$build/bench/server/ovantis_server_players"
players="${OVANTIS_LOAD_PLAYERS:-200}"
seconds="${OVANTIS_LOAD_SECONDS:-60}"
databases="${OVANTIS_LOAD_DATABASES:-sqlite postgres}"
key="$root/server/sandbox/store-private.pem"
checks="${OVANTIS_LOAD_CHECKS:-on}"
case "$checks" in
  # The players finish each round the moment it starts, far faster than a round plays: 30 s of
  # slack (four numbers, a bingo's worth) lets their results through, and every result still
  # runs the round-time check. The limits are on, above what the run makes: each player's kept-alive
  # connection sends its requests back to back (hundreds a second on a quiet machine), all 200
  # players come from 127.0.0.1, and each makes its account once at the start. The reward
  # budget keeps its defaults: past each account's first hour's worth its results are credited
  # in part, which is what it costs that the run measures.
  on) checks_ini="[rules]
round_time_slack_seconds = 30
[limits]
requests_per_user_per_second = 1000
requests_per_address_per_second = 100000
guest_accounts_per_address_per_minute = 1000" ;;
  off) checks_ini="[rules]
round_time_slack_seconds = 1000000000
[budget]
enabled = false
[limits]
requests_per_user_per_second = 0
requests_per_address_per_second = 0
guest_accounts_per_address_per_minute = 0" ;;
  *) echo "OVANTIS_LOAD_CHECKS is on or off" >&2; exit 2 ;;
esac
[ -x "$server" ] && [ -x "$players_bin" ] || { echo "build ovantis-server and ovantis_server_players in $build first" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-load.XXXXXX)"
chmod 755 "$work"
server_pid=""
pg_db=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$pg_db" ] && psql "$OVANTIS_BENCH_PG_URL" -qc "DROP DATABASE IF EXISTS $pg_db WITH (FORCE)" >/dev/null 2>&1 || true
  [ -d "$work/pg" ] && "$root/scripts/pg-cluster" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The counters of a /metrics page that a run moves, one "name{labels} value" a line, summed over
# the series of each line's name and the labels kept.
metrics_summary() {
  curl -fs "http://127.0.0.1:$1/metrics" | python3 -c '
import re, sys
keep = {
  "ovantis_requests_total": ("status", "result"),
  "ovantis_rounds_started_total": ("mode",),
  "ovantis_rounds_finished_total": ("mode",),
  "ovantis_rounds_unfinished_total": ("mode",),
  "ovantis_economy_credited_total": ("currency",),
  "ovantis_economy_spent_total": ("currency",),
  "ovantis_db_transaction_seconds_count": ("kind", "ok"),
  "ovantis_refusals_total": ("reason",),
}
sums = {}
for line in sys.stdin:
    m = re.match(r"(\w+)(?:\{(.*)\})? (\S+)$", line.strip())
    if not m or m.group(1) not in keep:
        continue
    labels = dict(re.findall(r"(\w+)=\"([^\"]*)\"", m.group(2) or ""))
    if m.group(1).startswith("ovantis_economy") and labels.get("currency") not in ("coins", "chips", "keys"):
        continue
    key = m.group(1) + "{" + ",".join("%s=%s" % (k, labels.get(k, "")) for k in keep[m.group(1)]) + "}"
    sums[key] = sums.get(key, 0) + float(m.group(3))
for k in sorted(sums):
    print(k, int(sums[k]))
'
}

# Prints each counter of two summaries with its value before, after and what the run added.
metrics_moved() {
  python3 - "$1" "$2" <<'PY'
import sys
def read(p):
    return {k: int(v) for k, v in (l.split() for l in open(p) if l.strip())}
a, b = read(sys.argv[1]), read(sys.argv[2])
for k in sorted(set(a) | set(b)):
    print("  %-70s %12d -> %12d  (+%d)" % (k, a.get(k, 0), b.get(k, 0), b.get(k, 0) - a.get(k, 0)))
PY
}

# The resident memory of a process: peak and now (/proc/PID/status), the anonymous and file parts,
# and their proportional shares (/proc/PID/smaps_rollup), in MB.
memory() {
  python3 - "$1" <<'PY'
import sys
pid = sys.argv[1]
def kb(path):
    out = {}
    for line in open(path):
        parts = line.split()
        if len(parts) >= 2 and parts[1].isdigit():
            out[parts[0].rstrip(":")] = int(parts[1])
    return out
s, r = kb(f"/proc/{pid}/status"), kb(f"/proc/{pid}/smaps_rollup")
mb = lambda k: k / 1024
print(f"peak RSS {mb(s['VmHWM']):.0f} MB, RSS {mb(s['VmRSS']):.0f} MB "
      f"(anonymous {mb(s['RssAnon']):.0f}, file {mb(s['RssFile']):.0f}); "
      f"PSS {mb(r['Pss']):.0f} MB (anonymous {mb(r.get('Pss_Anon', 0)):.0f}, file {mb(r.get('Pss_File', 0)):.0f}); "
      f"threads {open(f'/proc/{pid}/status').read().split('Threads:')[1].split()[0]}")
PY
}

cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }

run() {  # $1 name, $2 database URL
  mkdir -p "$work/$1/data"
  cat > "$work/$1/settings.ini" <<INI
[server]
log_requests = false
port_file = $work/$1/port
[metrics]
listen = 127.0.0.1:0
$checks_ini
$(printf '%b' "${OVANTIS_LOAD_INI:-}")
INI
  "$server" --config "$work/$1/settings.ini" --listen 127.0.0.1:0 --data "$work/$1/data" \
    --database "$2" > "$work/$1/server.out" 2> "$work/$1/server.log" &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/$1/port" ] && break; sleep 0.05; done
  [ -s "$work/$1/port" ] || { cat "$work/$1/server.log" >&2; exit 1; }
  local metrics_port
  metrics_port="$(sed -n 's/^ovantis-server metrics on .*:\([0-9]*\)$/\1/p' "$work/$1/server.out")"
  metrics_summary "$metrics_port" > "$work/$1/metrics.before"
  echo "== $1: $players players for ${seconds}s (server: default threads and pool; round-time check and rate limits $checks)"
  echo "load before: $(uptime)"
  local c0 t0 c1 t1 status=0
  c0="$(cpu_seconds "$server_pid")"; t0="$(date +%s.%N)"
  "$players_bin" "$(cat "$work/$1/port")" "$players" "$seconds" "$key" "load-$1" || status=$?
  c1="$(cpu_seconds "$server_pid")"; t1="$(date +%s.%N)"
  metrics_summary "$metrics_port" > "$work/$1/metrics.after"
  echo "/metrics before -> after the run:"
  metrics_moved "$work/$1/metrics.before" "$work/$1/metrics.after"
  echo "server cpu: $(python3 -c "print(f'{($c1 - $c0) / ($t1 - $t0):.2f}')") cores; load after: $(uptime | sed 's/.*load/load/')"
  echo "server memory: $(memory "$server_pid")"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  grep '^sqlite writes' "$work/$1/server.log" || true
  echo "internal errors in the server's log: $(grep -c 'request .* failed: ' "$work/$1/server.log" || true)"
  grep 'request .* failed: ' "$work/$1/server.log" | head -n 3 || true
  local sql="SELECT SUM(coins - start_coins), SUM(chips - start_chips), SUM(keys - start_keys) FROM accounts"
  local books
  case "$2" in
  sqlite:*) books="$(sqlite3 "${2#sqlite:}" "$sql")" ;;
  *) books="$(psql "$2" -Atc "$sql")" ;;
  esac
  echo "the books: the accounts' coins, chips, keys moved by $(echo "$books" | tr '|' ' ') since they were made"
  echo "audit: $("$server" --config "$work/$1/settings.ini" --data "$work/$1/data" --database "$2" admin audit 2>&1 | tail -n 3)"
  return $status
}

result=0
for db in $databases; do
  case "$db" in
  sqlite) run sqlite "sqlite:$work/sqlite/data/ovantis.db" || result=1 ;;
  postgres)
    if [ -n "${OVANTIS_BENCH_PG_URL:-}" ]; then
      pg_db="ovantis_load_$$"
      psql "$OVANTIS_BENCH_PG_URL" -qc "CREATE DATABASE $pg_db" >/dev/null
      url="$(python3 - "$OVANTIS_BENCH_PG_URL" "$pg_db" <<'PY'
import sys, urllib.parse
u = urllib.parse.urlsplit(sys.argv[1])
print(urllib.parse.urlunsplit(u._replace(path="/" + sys.argv[2])))
PY
)"
    else
      url="$("$root/scripts/pg-cluster" start "$work/pg")"
    fi
    run postgres "$url" || result=1
    ;;
  *) echo "unknown database $db" >&2; exit 2 ;;
  esac
done
exit $result
