#!/usr/bin/env bash
# What a write lock held by another process does to the server, loopback only: one
# ovantis-server (default settings) on a fresh SQLite file, a known player signed in, then a
# second connection takes the write lock (BEGIN IMMEDIATE, as a sqlite3 shell or a backup would)
# while WRITERS new devices sign in at once (each a write). One second in, it times /health, a
# picture and the known player's sign-in, then prints when the writes were answered and how.
# usage: bench/server/write-lock.sh [BUILD_DIR] [WRITERS]   (a release build, by default
#        build/release: cmake --build --preset release --target ovantis-server ovantis_server_load)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
writers="${2:-40}"
server="$build/server/ovantis-server"
load="$build/bench/server/ovantis_server_load"
[ -x "$server" ] && [ -x "$load" ] || { echo "build ovantis-server and ovantis_server_load in $build first" >&2; exit 1; }
work="$(mktemp -d /tmp/ovantis-write-lock.XXXXXX)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data/images"
echo PNG > "$work/data/images/p.png"
printf '[server]\nport = 0\nport_file = %s/port\nlog_requests = false\n' "$work" > "$work/settings.ini"
"$server" --config "$work/settings.ini" --data "$work/data" > "$work/server.out" 2> "$work/server.err" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
"$load" urls 1 known- > "$work/known.txt"
"$load" urls "$writers" waits- > "$work/writes.txt"
echo "== $writers writes behind a held write lock ($(uptime | sed 's/.*load/load/'))"
python3 -u - "$(cat "$work/port")" "$work/data/ovantis.db" "$work/known.txt" "$work/writes.txt" <<'PY'
import json, sqlite3, sys, threading, time, urllib.request
port, db = int(sys.argv[1]), sys.argv[2]
known = open(sys.argv[3]).read().split()[0]
writes = open(sys.argv[4]).read().split()
def get(path, timeout=120):
    t = time.monotonic()
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (port, path), timeout=timeout) as r:
            body, code = r.read(), r.status
    except urllib.error.HTTPError as e:
        body, code = e.read(), e.code
    except OSError:
        body, code = b"", "no answer"
    return code, body, time.monotonic() - t
def status(body):
    try:
        return json.loads(body)["result_packet"]["status"]
    except ValueError:
        return "no answer"
get(known)
lock = sqlite3.connect(db, isolation_level=None, timeout=0)
lock.execute("BEGIN IMMEDIATE")
start = time.monotonic()
done = {}
def write(i):
    _, body, _ = get(writes[i])
    done[i] = (status(body), time.monotonic() - start)
threads = [threading.Thread(target=write, args=(i,)) for i in range(len(writes))]
for t in threads:
    t.start()
time.sleep(1.0)
h, p, k = get("/Ovantis/health"), get("/Ovantis/images/p.png"), get(known)
print("health: %s in %.3f s %s" % (h[0], h[2], h[1].decode()[:90]))
print("picture: %s in %.3f s" % (p[0], p[2]))
print("known sign-in: status %s in %.3f s" % (status(k[1]), k[2]))
for t in threads:
    t.join()
lock.execute("ROLLBACK")
after = sorted(v[1] for v in done.values())
print("writes: statuses %s, answered %.2f to %.2f s after the lock was taken" %
      (sorted(set(str(v[0]) for v in done.values())), after[0], after[-1]))
PY
