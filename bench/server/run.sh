#!/usr/bin/env bash
# The server benchmark, loopback only:
#   1. sign-in requests/s and p99 with wrk at 64 connections, next to nginx serving a small static
#      file with the same wrk settings, as a ratio; the server and nginx each get the same two cores;
#   2. that every one of 64 kept-alive connections is answered (counted per connection);
#   3. getGameInfo + finishGame cycles for 1,000 players on SQLite and on PostgreSQL, then
#      `admin audit`;
#   4. SQLite's own single-row commits per second on this disk, as the reference, with the
#      server's journal mode and synchronous setting (WAL, synchronous=NORMAL; printed).
# The CPU use of the server and of the clients is printed with each phase, so a run shows whether
# the server was the bottleneck. Environment: OVANTIS_BENCH_SERVER_CPUS (0,1),
# OVANTIS_BENCH_CLIENT_CPUS (2-5), OVANTIS_BENCH_SERVER_THREADS (2), OVANTIS_BENCH_KEEPALIVE
# (requests per connection, 100000: connections stay open; each of the server's two workers runs
# the event loop of the connections it accepted), OVANTIS_BENCH_SECONDS (10), OVANTIS_BENCH_CYCLE_THREADS (16),
# OVANTIS_BENCH_SIGNIN_ONLY.
# The goals of the first phase are printed with the figures: sign-in at least 0.25 of nginx's
# requests/s, p99 under 10 ms, no socket error and no non-2xx answer.
# usage: bench/server/run.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --preset release && cmake --build --preset release --target ovantis-server ovantis_server_load)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
load="$build/bench/server/ovantis_server_load"
cpus="${OVANTIS_BENCH_SERVER_CPUS:-0,1}"      # the server's (and nginx's) two cores
client_cpus="${OVANTIS_BENCH_CLIENT_CPUS:-2-5}"
threads="${OVANTIS_BENCH_SERVER_THREADS:-2}"
keepalive="${OVANTIS_BENCH_KEEPALIVE:-100000}"
duration="${OVANTIS_BENCH_SECONDS:-10}"
cycle_threads="${OVANTIS_BENCH_CYCLE_THREADS:-16}"
[ -x "$server" ] && [ -x "$load" ] || { echo "build ovantis-server and ovantis_server_load in $build first" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-bench.XXXXXX)"
chmod 755 "$work"   # the PostgreSQL cluster runs as an unprivileged user
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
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

echo "== SQLite reference on this disk (one of the server's cores)"
taskset -c "${cpus%%[,-]*}" "$load" sqlite-commits "$work/data/reference.db" 20000

echo "== cycles on SQLite (1,000 players, $cycle_threads client threads)"
with_cpu "$work/cycles-sqlite.txt" taskset -c "$client_cpus" "$load" cycles "$port" 1000 20000 "$cycle_threads" 60
cat "$work/cycles-sqlite.txt"
stop_server
"$server" --config "$work/settings.ini" --data "$work/data" --database "sqlite:$work/data/ovantis.db" admin audit

echo "== cycles on PostgreSQL (1,000 players, $cycle_threads client threads)"
pg="$("$root/scripts/pg-cluster" start "$work/pg")"
start_server "$pg"
with_cpu "$work/cycles-pg.txt" taskset -c "$client_cpus" "$load" cycles "$port" 1000 20000 "$cycle_threads" 60
cat "$work/cycles-pg.txt"
stop_server
"$server" --config "$work/settings.ini" --data "$work/data" --database "$pg" admin audit
