#!/usr/bin/env bash
# Prints the frame table on two pinned cores: the headless frame figures
# (bench/frame_table_bench.cpp), the board's peak memory above the logo
# screen's (each repetition a fresh process), then the CPU the desktop window
# costs while it shows the idle title and the idle board (under a virtual
# display).
#
#     bench/frame-table.sh [BUILD_DIR] [CORES]     # defaults: build 2,3
set -euo pipefail
BUILD=${1:-build}
CORES=${2:-2,3}
REPS=${REPS:-5}

taskset -c "$CORES" "$BUILD/bench/frame_table_bench" --reps "$REPS" 2>/dev/null

memory=()
for _ in $(seq "$REPS"); do
  memory+=("$(taskset -c "$CORES" "$BUILD/bench/frame_table_bench" --memory 2>/dev/null | tail -1)")
done
printf '%s\n' "${memory[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "| board memory above the logo screen (full N = 100 grid) (MB) | %.1f | %.1f - %.1f |\n", m, v[1], v[NR] }'

# CPU seconds (user + system) a process has used so far.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}

# The desktop game's share of one core over 6 s once it has settled (8 s after the start).
desktop_idle() {
  local label=$1
  shift
  local dir
  dir=$(mktemp -d)
  taskset -c "$CORES" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$BUILD/quillora" --writable "$dir/" "$@" >/dev/null 2>&1 &
  local runner=$!
  local pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -n -P "$runner" -f "$BUILD/quillora" || true)
    [ -z "$pid" ] && pid=$(pgrep -n -f "^$BUILD/quillora --writable $dir/" || true)
    [ -n "$pid" ] && break
    sleep 0.2
  done
  if [ -z "$pid" ]; then
    echo "| $label, desktop (share of one core) | - | the window did not start |"
    kill "$runner" 2>/dev/null || true
    rm -rf "$dir"
    return
  fi
  sleep 8
  local a b
  a=$(cpu_seconds "$pid")
  sleep 6
  b=$(cpu_seconds "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  rm -rf "$dir"
  awk -v a="$a" -v b="$b" -v l="$label" 'BEGIN { printf "| idle %s, desktop (share of one core) | %.1f%% | over 6 s |\n", l, 100 * (b - a) / 6 }'
}

if command -v xvfb-run >/dev/null && [ -x "$BUILD/quillora" ]; then
  desktop_idle title
  desktop_idle board --board img/2/2_800_016 --type 1
fi
