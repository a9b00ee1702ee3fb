#!/usr/bin/env bash
# What `admin backup` costs the players, loopback only: PLAYERS simulated players
# (bench/server/PlayerLoad.cpp) play for SECONDS against one ovantis-server on SQLite, once
# without backups and once with an `admin backup` every EVERY seconds for the whole time (0: back
# to back); printed: the
# players' requests/s and latency percentiles of both runs, the backups made and how long each
# took, and the audit of the last copy restored into a fresh folder.
# Environment: OVANTIS_LOAD_PLAYERS (200), OVANTIS_LOAD_SECONDS (30), OVANTIS_BACKUP_EVERY (2).
# usage: bench/server/backup-load.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --build --preset release --target ovantis-server ovantis_server_players)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
server="$build/server/ovantis-server"
players_bin="$build/bench/server/ovantis_server_players"
players="${OVANTIS_LOAD_PLAYERS:-200}"
seconds="${OVANTIS_LOAD_SECONDS:-30}"
every="${OVANTIS_BACKUP_EVERY:-2}"
key="$root/server/sandbox/store-private.pem"
[ -x "$server" ] && [ -x "$players_bin" ] || { echo "build ovantis-server and ovantis_server_players in $build first" >&2; exit 1; }

work="$(mktemp -d /tmp/ovantis-backup-load.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

run() {  # $1 name, $2 "backups" to back up during the run
  mkdir -p "$work/$1/data"
  cat > "$work/$1/settings.ini" <<INI
[server]
log_requests = false
port_file = $work/$1/port
INI
  local admin=("$server" --config "$work/$1/settings.ini" --data "$work/$1/data")
  "${admin[@]}" --listen 127.0.0.1:0 > "$work/$1/server.out" 2> "$work/$1/server.log" &
  server_pid=$!
  for _ in $(seq 1 200); do [ -s "$work/$1/port" ] && break; sleep 0.05; done
  [ -s "$work/$1/port" ] || { cat "$work/$1/server.log" >&2; exit 1; }
  echo "== $1: $players players for ${seconds}s; load before: $(uptime | sed 's/.*load/load/')"
  "$players_bin" "$(cat "$work/$1/port")" "$players" "$seconds" "$key" "backup-$1" > "$work/$1/players.txt" &
  local players_pid=$!
  local n=0
  if [ "$2" = backups ]; then
    sleep 2  # the players have signed in and the database has grown a little
    while kill -0 "$players_pid" 2>/dev/null; do
      n=$((n + 1))
      rm -f "$work/$1/copy.db"
      "${admin[@]}" admin backup "$work/$1/copy.db" | sed 's/^/  /' | tail -n 1 >> "$work/$1/backups.txt"
      sleep "$every"
    done
  fi
  wait "$players_pid" || true
  grep -E '^(kind|all|wrong)' "$work/$1/players.txt"
  echo "the write-ahead log at the end: $(stat -c %s "$work/$1/data/ovantis.db-wal" 2>/dev/null || echo 0) bytes"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  if [ "$2" = backups ]; then
    echo "backups made during the run (one every ${every}s): $n; the first and the last:"
    head -n 1 "$work/$1/backups.txt"; tail -n 1 "$work/$1/backups.txt"
    mkdir -p "$work/restored"
    cp "$work/$1/copy.db" "$work/restored/ovantis.db"
    echo "the last copy restored: $("$server" --data "$work/restored" admin audit 2>&1 | tail -n 1)"
  fi
}

run plain none
run with-backups backups
