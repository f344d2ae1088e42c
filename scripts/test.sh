#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=build ./scripts/build.sh -DQUILLORA_WERROR=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"
# Threading tests again under ThreadSanitizer (tests named *Threads*), compiled
# with char unsigned as on ARM.
BUILD_DIR=build-tsan ./scripts/build.sh -DQUILLORA_SANITIZE=thread -DCMAKE_CXX_FLAGS=-funsigned-char -DQUILLORA_BENCH=OFF -DQUILLORA_DESKTOP=OFF \
  -DQUILLORA_BUILD_CONTENT=OFF -DQUILLORA_CONTENT_DIR="$PWD/build/content"
# LP_NUM_THREADS=0: llvmpipe rasterises on the calling thread; its own worker
# threads are not instrumented and only add noise to the race reports.
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R 'Threads'
