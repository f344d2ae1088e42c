#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60) on its seed corpus. JOBS=N limits the build to N jobs
# (default: every core) and runs N targets at a time (default 2).
# A crash stops with its input saved as build-fuzz/fuzz/crash-<target>-*.
# Corpora grow in build-fuzz/fuzz/corpus/<target>; a summary line per target
# gives the executions and the coverage reached.
#
#     ./scripts/fuzz.sh          # a minute each
#     ./scripts/fuzz.sh 20       # the smoke run CI does
#     JOBS=4 ./scripts/fuzz.sh 300
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
BUILD_JOBS=${JOBS:-$(nproc)}
JOBS=${JOBS:-2}
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_FUZZ=ON \
  -DQUILLORA_TESTS=OFF -DQUILLORA_BENCH=OFF -DQUILLORA_DESKTOP=OFF -DQUILLORA_BUILD_CONTENT=OFF \
  -DQUILLORA_WERROR=ON >/dev/null
cmake --build "$BUILD" -j "$BUILD_JOBS" --target fuzz_all

OUT="$BUILD/fuzz"
run_one() {
  local target=$1
  local corpus="$OUT/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz $target: running for ${SECONDS_EACH}s"
  # -rss_limit_mb: the decoders may take a few hundred MB for a large photo, never gigabytes.
  if "$OUT/fuzz_$target" "$corpus" "$OUT/seeds/$target" -max_total_time="$SECONDS_EACH" \
      -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$OUT/crash-$target-" \
      >"$OUT/$target.log" 2>&1; then
    local execs cov
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/$target.log" | grep -o '[0-9]*$' || echo "?")
    cov=$(grep -o 'cov: [0-9]*' "$OUT/$target.log" | tail -1 | grep -o '[0-9]*' || echo "?")
    echo "fuzz $target: ok, $execs executions, coverage $cov edges in ${SECONDS_EACH}s"
  else
    echo "fuzz $target: FAILED, see $OUT/$target.log" >&2
    tail -30 "$OUT/$target.log" >&2
    return 1
  fi
}

targets=(picture_file paint_order image plist policy_json more_json save_files script prices zip_archive fonts_xml)
status=0
pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$JOBS" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
