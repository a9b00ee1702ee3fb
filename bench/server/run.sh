#!/usr/bin/env bash
# The server benchmark, loopback only:
#   1. sign-in requests/s and p99 with wrk at 64 connections, next to nginx serving a small static
#      file with the same wrk settings, as a ratio; the server and nginx each get the same two cores;
#   2. that every one of 64 kept-alive connections is answered (counted per connection);
#   3. SQLite side by side, in this order: SQLite's own single-row commits per second on this
#      disk (the reference, with the server's journal mode and synchronous setting: WAL,
#      synchronous=NORMAL; printed), getGameInfo + finishGame cycles through the routes without
#      sockets (the write path alone, with the transactions per SQLite commit and how busy the
#      writer was), the same cycles over HTTP for 1,000 players against a server with
#      OVANTIS_BENCH_CYCLE_SERVER_THREADS workers, the reference again; each kind of cycles as a
#      ratio to the mean of the two references; then `admin audit`;
#   4. the cycles on PostgreSQL: through the routes without sockets (the round trips and
#      transactions per cycle), then over HTTP for each worker count of OVANTIS_BENCH_PG_WORKERS,
#      with the CPU of the server, the client and the database's backends, the transactions the
#      database counted per cycle and the server's own round trips; `admin audit` after each.
# The CPU use of the server and of the clients is printed with each phase, so a run shows whether
# the server was the bottleneck, and the machine's load (uptime) next to the figures.
# Environment: OVANTIS_BENCH_SERVER_CPUS (0,1), OVANTIS_BENCH_CLIENT_CPUS (2-5),
# OVANTIS_BENCH_SERVER_THREADS (2), OVANTIS_BENCH_KEEPALIVE (requests per connection, 100000:
# connections stay open; each of the server's two workers runs the event loop of the connections
# it accepted), OVANTIS_BENCH_SECONDS (10), OVANTIS_BENCH_SIGNIN_ONLY; for the cycles
# OVANTIS_BENCH_CYCLE_THREADS (16 client threads), OVANTIS_BENCH_CYCLE_SECONDS (20),
# OVANTIS_BENCH_CYCLE_SERVER_THREADS (16), OVANTIS_BENCH_CYCLE_SERVER_CPUS (every core),
# OVANTIS_BENCH_REFERENCE_COMMITS (200000), OVANTIS_BENCH_SQLITE_ONLY, OVANTIS_BENCH_PG_URL (a cluster to make the databases on; else a
# throwaway one), OVANTIS_BENCH_PG_WORKERS ("4 8 16 32").
# The goals of the first phase are printed with the figures: sign-in at least 0.25 of nginx's
# requests/s, p99 under 10 ms, no socket error and no non-2xx answer.
# usage: bench/server/run.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --preset release && cmake --build --preset release --target ovantis-server ovantis_server_load)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
load="$build/bench/server/ovantis_server_load"
cpus="${OVANTIS_BENCH_SERVER_CPUS:-0,1}"      # the server's (and nginx's) two cores
client_cpus="${OVANTIS_BENCH_CLIENT_CPUS:-2-5}"
threads="${OVANTIS_BENCH_SERVER_THREADS:-2}"
keepalive="${OVANTIS_BENCH_KEEPALIVE:-100000}"
duration="${OVANTIS_BENCH_SECONDS:-10}"
cycle_threads="${OVANTIS_BENCH_CYCLE_THREADS:-16}"
cycle_seconds="${OVANTIS_BENCH_CYCLE_SECONDS:-20}"
cycle_server_threads="${OVANTIS_BENCH_CYCLE_SERVER_THREADS:-16}"
cycle_cpus="${OVANTIS_BENCH_CYCLE_SERVER_CPUS:-0-$(($(nproc) - 1))}"
pg_workers="${OVANTIS_BENCH_PG_WORKERS:-4 8 16 32}"
reference_commits="${OVANTIS_BENCH_REFERENCE_COMMITS:-200000}"
pg_dbs=()
[ -x "$server" ] && [ -x "$load" ] || { echo "build ovantis-server and ovantis_server_load in $build first" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-bench.XXXXXX)"
chmod 755 "$work"   # the PostgreSQL cluster runs as an unprivileged user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  for d in "${pg_dbs[@]}"; do psql "$pg_base" -qc "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1 || true; done
  [ -n "${pg:-}" ] && "$root/scripts/pg-cluster" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.05; done; echo "no port in $1" >&2; exit 1; }

start_server() {  # $1 database URL
  rm -f "$work/port"
  cat > "$work/settings.ini" <<INI
[server]
threads = $threads
keep_alive_max_count = $keepalive
log_requests = false
port_file = $work/port
[database]
pool_size = $threads
# The benchmark finishes each round the moment it starts and sends tens of thousands of requests
# per second from one address: the round-time slack lets its results through (the check still
# runs on each), and the rate limits are off.
[rules]
round_time_slack_seconds = 30
[limits]
requests_per_user_per_second = 0
requests_per_address_per_second = 0
guest_accounts_per_address_per_minute = 0
INI
  taskset -c "$cpus" "$server" --config "$work/settings.ini" --listen 127.0.0.1:0 --data "$work/data" \
    --database "$1" > "$work/server.out" 2> "$work/server.log" &
  server_pid=$!
  pids+=("$server_pid")
  wait_port "$work/port"
  port="$(cat "$work/port")"
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; }

# CPU seconds a process has used so far (user + system).
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) / hz}' "/proc/$1/stat"; }
# Runs a command (its output to the file $1) and prints how many cores the server ($server_pid)
# and the command used meanwhile.
with_cpu() {
  local out="$1" s0 s1 t0 t1
  shift
  s0="$(cpu_seconds "$server_pid")"; times > "$work/times0"; t0="$(date +%s.%N)"
  "$@" > "$out"
  t1="$(date +%s.%N)"; s1="$(cpu_seconds "$server_pid")"; times > "$work/times1"
  python3 - "$work/times0" "$work/times1" "$s0" "$s1" "$t0" "$t1" >> "$out" <<'PY'
import re, sys
def children(path):  # the second line of `times`: user and system time of finished children
    m = re.findall(r"(\d+)m([\d.]+)s", open(path).read().splitlines()[1])
    return sum(int(a) * 60 + float(b) for a, b in m)
t0, t1, s0, s1, w0, w1 = sys.argv[1:]
wall = float(w1) - float(w0)
print(f"cpu: server {(float(s1) - float(s0)) / wall:.2f} cores, "
      f"client {(children(t1) - children(t0)) / wall:.2f} cores")
PY
}

mkdir -p "$work/data" "$work/www" "$work/nginx"
head -c 600 /dev/zero | tr '\0' 'x' > "$work/www/static.txt"

# nginx with two worker processes on the same two cores.
nginx_port="$(free_port)"
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
taskset -c "$cpus" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=("$!")
sleep 0.3

cat > "$work/signin.lua" <<'LUA'
local paths = {}
local i = 0
init = function(args)
  for line in io.lines(args[1]) do paths[#paths + 1] = line end
  i = math.random(#paths)
end
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
LUA

start_server "sqlite:$work/data/ovantis.db"
"$load" urls 2000 "wrk-device-" > "$work/urls.txt"
# Create the 2,000 accounts first, so the measured sign-ins are the everyday kind.
taskset -c "$client_cpus" wrk -t2 -c16 -d2s -s "$work/signin.lua" "http://127.0.0.1:$port" -- "$work/urls.txt" > /dev/null

echo "== sign-in vs nginx static (wrk -t4 -c64 -d${duration}s, server threads $threads, keep-alive max $keepalive, cores $cpus, wrk on $client_cpus)"
with_cpu "$work/wrk-signin.txt" taskset -c "$client_cpus" wrk -t4 -c64 -d"${duration}s" --latency \
  -s "$work/signin.lua" "http://127.0.0.1:$port" -- "$work/urls.txt"
taskset -c "$client_cpus" wrk -t4 -c64 -d"${duration}s" --latency "http://127.0.0.1:$nginx_port/static.txt" \
  > "$work/wrk-nginx.txt"
rate() { awk '/Requests\/sec/ {print $2}' "$1"; }
p99() { awk '$1=="99%" {print $2}' "$1"; }
errors() { awk '/Socket errors|Non-2xx/ {print}' "$1"; }
s_rate="$(rate "$work/wrk-signin.txt")"; n_rate="$(rate "$work/wrk-nginx.txt")"
echo "sign-in: $s_rate req/s, p99 $(p99 "$work/wrk-signin.txt") $(errors "$work/wrk-signin.txt")"
grep '^cpu:' "$work/wrk-signin.txt"
echo "nginx:   $n_rate req/s, p99 $(p99 "$work/wrk-nginx.txt") $(errors "$work/wrk-nginx.txt")"
echo "ratio sign-in / nginx static: $(python3 -c "print(f'{$s_rate/$n_rate:.3f}')")"
python3 - "$s_rate" "$n_rate" "$(p99 "$work/wrk-signin.txt")" "$(errors "$work/wrk-signin.txt")" <<'PY'
import sys
rate, nginx, p99, errors = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
unit = next(u for u in ("us", "ms", "s") if p99.endswith(u))
ms = float(p99[: -len(unit)]) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
ok = rate / nginx >= 0.25 and ms < 10 and not errors
print(f"goals (ratio >= 0.25, p99 < 10 ms, no errors): {'met' if ok else 'NOT met'}")
PY

echo "== every connection served (64 kept-alive connections, 5 s)"
taskset -c "$client_cpus" "$load" connections "$port" 64 5

[ -n "${OVANTIS_BENCH_SIGNIN_ONLY:-}" ] && exit 0

# The cycles: a server of its own with OVANTIS_BENCH_CYCLE_SERVER_THREADS workers (and as many
# database connections), on OVANTIS_BENCH_CYCLE_SERVER_CPUS (all cores by default), so the
# writers can wait together and be grouped.
start_cycle_server() {  # $1 database URL, $2 workers
  local keep_threads="$threads" keep_cpus="$cpus"
  threads="$2"; cpus="$cycle_cpus"
  start_server "$1"
  threads="$keep_threads"; cpus="$keep_cpus"
}
reference() {  # SQLite's own single-row commits on this disk, the figure the cycles compare with
  "$load" sqlite-commits "$work/data/reference-$1.db" "$reference_commits"
}
per_second() { sed -n 's/.* = \([0-9]*\) \(commits\|cycles\)\/s.*/\1/p' "$1" | head -n 1; }

stop_server
echo "== SQLite: the reference, the write path alone, then the cycles over HTTP, side by side"
echo "load: $(uptime)"
reference 1 | tee "$work/reference-1.txt"
"$load" route-cycles "sqlite:$work/data/routes.db" 1000 "$cycle_threads" "$cycle_seconds" | tee "$work/route-cycles.txt"
start_cycle_server "sqlite:$work/data/cycles.db" "$cycle_server_threads"
with_cpu "$work/cycles-sqlite.txt" "$load" cycles "$port" 1000 1000000000 "$cycle_threads" "$cycle_seconds"
echo "server threads $cycle_server_threads: $(cat "$work/cycles-sqlite.txt" | tr '\n' ' ')"
reference 2 | tee "$work/reference-2.txt"
python3 - "$(per_second "$work/reference-1.txt")" "$(per_second "$work/reference-2.txt")" \
  "$(per_second "$work/route-cycles.txt")" "$(per_second "$work/cycles-sqlite.txt")" <<'PY'
import sys
r1, r2, routes, http = (float(v) for v in sys.argv[1:])
ref = (r1 + r2) / 2
print(f"ratio to the single-row commits ({ref:.0f}/s, the mean of {r1:.0f} and {r2:.0f}): "
      f"route cycles {routes / ref:.3f}, HTTP cycles {http / ref:.3f} (goal: HTTP cycles >= 0.5)")
PY
echo "load: $(uptime)"
stop_server
echo "the server's writer over the ${cycle_seconds}s of cycles and the sign-ins before: $(grep '^sqlite writes' "$work/server.log")"
"$server" --config "$work/settings.ini" --data "$work/data" --database "sqlite:$work/data/cycles.db" admin audit

[ -n "${OVANTIS_BENCH_SQLITE_ONLY:-}" ] && exit 0

# PostgreSQL: a fresh database on the cluster OVANTIS_BENCH_PG_URL names (dropped at the end),
# or a throwaway cluster of scripts/pg-cluster. For each worker count W the server gets W workers
# and W connections, and the client 2 W threads, so every worker has a request waiting.
if [ -n "${OVANTIS_BENCH_PG_URL:-}" ]; then
  pg_base="$OVANTIS_BENCH_PG_URL"
else
  pg_base="$("$root/scripts/pg-cluster" start "$work/pg")"; pg=1
fi
# CPU seconds so far of the database's backends (the PostgreSQL processes serving it).
pg_cpu() {
  local total=0 pid
  for pid in $(psql "$pg_base" -Atc "SELECT pid FROM pg_stat_activity WHERE datname = '$1'"); do
    [ -r "/proc/$pid/stat" ] && total="$(python3 -c "print($total + $(cpu_seconds "$pid"))")"
  done
  echo "$total"
}
echo "== cycles on PostgreSQL (1,000 players; workers: $pg_workers)"
echo "load: $(uptime)"
psql "$pg_base" -qc "CREATE DATABASE ovantis_bench_$$_routes"
pg_dbs+=("ovantis_bench_$$_routes")
"$load" route-cycles "$(python3 -c 'import sys, urllib.parse as u; p = u.urlsplit(sys.argv[1]); print(u.urlunsplit(p._replace(path="/" + sys.argv[2])))' "$pg_base" "ovantis_bench_$$_routes")" \
  1000 "$cycle_threads" "$cycle_seconds"
# Transactions the database has counted in a database so far (its statistics trail by up to a
# second).
pg_transactions() { psql "$pg_base" -Atc "SELECT xact_commit + xact_rollback FROM pg_stat_database WHERE datname = '$1'"; }
for w in $pg_workers; do
  db="ovantis_bench_$$_$w"
  psql "$pg_base" -qc "CREATE DATABASE $db"
  pg_dbs+=("$db")
  url="$(python3 -c 'import sys, urllib.parse as u; p = u.urlsplit(sys.argv[1]); print(u.urlunsplit(p._replace(path="/" + sys.argv[2])))' "$pg_base" "$db")"
  start_cycle_server "$url" "$w"
  # The players sign in first, so the measured run holds cycles alone.
  "$load" cycles "$port" 1000 1 1 1 > /dev/null
  sleep 1.5
  x0="$(pg_transactions "$db")"; b0="$(pg_cpu "$db")"; t0="$(date +%s.%N)"
  with_cpu "$work/cycles-pg.txt" "$load" cycles "$port" 1000 1000000000 "$((2 * w))" "$cycle_seconds"
  b1="$(pg_cpu "$db")"; t1="$(date +%s.%N)"
  sleep 1.5
  x1="$(pg_transactions "$db")"
  n="$(sed -n 's/.* threads, \([0-9]*\) cycles in.*/\1/p' "$work/cycles-pg.txt")"
  echo "workers $w: $(cat "$work/cycles-pg.txt" | tr '\n' ' ')database backends $(python3 -c "print(f'{($b1 - $b0) / ($t1 - $t0):.2f}')") cores (those open at the end); $(python3 -c "print(f'{($x1 - $x0) / max(1, $n):.2f}')") transactions per cycle"
  stop_server
  grep '^postgresql:' "$work/server.log" || true
  "$server" --config "$work/settings.ini" --data "$work/data" --database "$url" admin audit
done
echo "load: $(uptime)"
