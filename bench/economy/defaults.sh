#!/usr/bin/env bash
# The reference server's economy defaults against their goals, over several seeds, with the
# release build's `ovantis-sim report` (the real rounds of the robot who daubs every call):
#   - a one-card newcomer in theme 0 takes a bingo in about one round in three: every seed's
#     rate within OVANTIS_BENCH_BINGO_LOW..OVANTIS_BENCH_BINGO_HIGH % (30..37);
#   - the keys of a one-card newcomer who buys none last an evening: the median round at which
#     the chests first stay closed at least OVANTIS_BENCH_KEYS_ROUNDS (40), and at least
#     OVANTIS_BENCH_KEYS_SHARE % (60) of the sessions reach it;
#   - the server's finish check refuses none of the results.
# Environment: OVANTIS_BENCH_SEEDS ("1 2 3 4 5"), OVANTIS_BENCH_ROUNDS (3000 rounds per room and
# card count), OVANTIS_BENCH_SESSIONS (200 sessions of 60 rounds per card count),
# OVANTIS_BENCH_SERVER_CONFIG (a server settings file to judge instead of the defaults).
# Prints every seed's figures and the goals; exits 1 when a goal is missed.
# usage: bench/economy/defaults.sh [BUILD_DIR]   (a release build, by default build/release:
#        cmake --preset release && cmake --build --preset release --target ovantis-sim)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/setup" bench >&2  # what the benchmarks run besides the build
build="${1:-$root/build/release}"
sim="$build/tools/sim/ovantis-sim"
seeds="${OVANTIS_BENCH_SEEDS:-1 2 3 4 5}"
rounds="${OVANTIS_BENCH_ROUNDS:-3000}"
sessions="${OVANTIS_BENCH_SESSIONS:-200}"
low="${OVANTIS_BENCH_BINGO_LOW:-30}"
high="${OVANTIS_BENCH_BINGO_HIGH:-37}"
keysRounds="${OVANTIS_BENCH_KEYS_ROUNDS:-40}"
keysShare="${OVANTIS_BENCH_KEYS_SHARE:-60}"
[ -x "$sim" ] || { echo "no $sim: build the release ovantis-sim first" >&2; exit 2; }
config=()
[ -n "${OVANTIS_BENCH_SERVER_CONFIG:-}" ] && config=(--server-config "$OVANTIS_BENCH_SERVER_CONFIG")

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
echo "machine load: $(uptime)"
failed=0
for seed in $seeds; do
    out="$scratch/$seed"
    start=$(date +%s)
    "$sim" report --out "$out" --rounds "$rounds" --theme-rounds 0 --sessions "$sessions" \
        --session-rounds 60 --seed "$seed" "${config[@]}" > "$out.txt" 2> "$out.err" || true
    seconds=$(( $(date +%s) - start ))
    verdict=$(python3 - "$out/economy.json" "$low" "$high" "$keysRounds" "$keysShare" <<'PY'
import json, sys
figures = json.load(open(sys.argv[1]))
low, high, keys_rounds, keys_share = (float(v) for v in sys.argv[2:6])
cell = next(c for c in figures["rooms"] if c["mode"] == "normal" and c["cards"] == 1)
session = next(s for s in figures["sessions"] if s["cards"] == 1)
out = session["keys_out"]
lasting = 100.0 * sum(1 for r in out if r > keys_rounds) / len(out)
refused = sum(c["refused"] for c in figures["rooms"]) + sum(s["round"]["refused"] for s in figures["sessions"])
rate = 100.0 * cell["bingo_rate"]
ok = low <= rate <= high and session["keys_out_median"] >= keys_rounds and lasting >= keys_share and refused == 0
rates = ", ".join("%d %.1f %%" % (c["cards"], 100 * c["bingo_rate"]) for c in figures["rooms"] if c["mode"] == "normal")
print("%s one card: bingo %.1f %% of %d rounds; keys run out at a median round of %.1f, %.0f %% of sessions last %d; theme 0 by cards: %s; refused %d"
      % ("ok  " if ok else "MISS", rate, cell["rounds"], session["keys_out_median"], lasting, keys_rounds, rates, refused))
PY
)
    echo "seed $seed (${seconds} s): $verdict"
    case "$verdict" in MISS*) failed=1 ;; esac
done
echo "goals: one-card bingo rate ${low}..${high} %, keys lasting ${keysRounds} rounds (median, and ${keysShare} % of sessions), no refused result"
exit "$failed"
