#!/usr/bin/env bash
# The game's memory over a windowless route: RUNS times, a fresh ovantis-server on SQLite on a
# loopback port (with the slack a route on virtual time needs, as scripts/play sets it) and the
# game drawing offscreen (`ovantis --offscreen --route ROUTE --screens DIR`) with a fresh data
# folder, under /usr/bin/time -v. Printed: the load average, each run's peak RSS of the game and
# the route's end line, then the median; with OVANTIS_MEMORY_HEAPTRACK=1 one more run under
# heaptrack, whose heap peak and peak consumers by caller it prints (heaptrack_print).
# Environment: OVANTIS_MEMORY_ROUTE (round; lobby, first-time), OVANTIS_MEMORY_RUNS (3),
# OVANTIS_MEMORY_SIZE (1136x640), OVANTIS_MEMORY_KEEP=1 keeps the folder with the screenshots.
# usage: bench/memory/route.sh [BUILD_DIR]   (default build/release: cmake --build --preset
#        release --target ovantis ovantis-server ovantis-assets)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
game="$build/game/app/ovantis"
route="${OVANTIS_MEMORY_ROUTE:-round}"
runs="${OVANTIS_MEMORY_RUNS:-3}"
size="${OVANTIS_MEMORY_SIZE:-1136x640}"
[ -x "$server" ] && [ -x "$game" ] || { echo "build ovantis and ovantis-server in $build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time: Debian package time)" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-memory.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ "${OVANTIS_MEMORY_KEEP:-0}" = 1 ] && { echo "kept: $work"; return; }
  rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy

# One run in $work/$1 with the game under the wrapper given after it; the server stops after.
run() {
  local dir="$work/$1"
  shift
  mkdir -p "$dir/server" "$dir/shots"
  printf '[server]\nport_file = %s/port\n[rules]\nround_time_slack_seconds = 1000000000\n' \
    "$dir/server" > "$dir/server/play-server.ini"
  "$server" --config "$dir/server/play-server.ini" --data "$dir/server" \
    --database "sqlite:$dir/server/ovantis.db" --listen 127.0.0.1:0 >"$dir/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$dir/server/port" ] && break; sleep 0.05; done
  [ -s "$dir/server/port" ] || { echo "ovantis-server did not start: $dir/server.log" >&2; exit 1; }
  local url="http://127.0.0.1:$(tr -dc 0-9 < "$dir/server/port")/Ovantis"
  local status=0
  XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" OVANTIS_SETTINGS="$dir/none.ini" \
    "$@" "$game" --server "$url" --offscreen --size "$size" --route "$route" \
    --screens "$dir/shots" >"$dir/game.out" 2>"$dir/game.err" || status=$?
  kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  server_pid=""
  [ "$status" = 0 ] || { echo "run $dir: the game exited $status" >&2; tail -n 5 "$dir/game.err" >&2; exit 1; }
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); route $route at $size, $runs runs"
peaks=()
for i in $(seq 1 "$runs"); do
  run "run$i" /usr/bin/time -v
  kb=$(awk '/Maximum resident set size/ {print $6}' "$work/run$i/game.err")
  peaks+=("$kb")
  echo "run $i: peak RSS $(awk -v kb="$kb" 'BEGIN {printf "%.1f", kb / 1024}') MB;" \
    "$(tail -n 1 "$work/run$i/game.out" | sed 's/^ovantis: //')"
done
median=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median peak RSS: $(awk -v kb="$median" 'BEGIN {printf "%.1f", kb / 1024}') MB"

if [ "${OVANTIS_MEMORY_HEAPTRACK:-0}" = 1 ]; then
  command -v heaptrack >/dev/null || { echo "needs heaptrack (Debian package heaptrack)" >&2; exit 1; }
  run heaptrack heaptrack -o "$work/heaptrack/profile"
  heaptrack_print --print-peaks 1 --print-allocators 0 --print-temporary 0 --print-leaks 0 \
    --peak-limit 20 --sub-peak-limit 8 "$work"/heaptrack/profile.*zst 2>/dev/null \
    > "$work/heaptrack/peaks.txt"
  grep -E "peak heap memory|peak RSS" "$work/heaptrack/peaks.txt"
  echo "peak consumers: $work/heaptrack/peaks.txt (kept with OVANTIS_MEMORY_KEEP=1)"
fi
