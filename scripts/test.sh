#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests.
# JOBS=N (or CMAKE_BUILD_PARALLEL_LEVEL=N) limits the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
export JOBS
./scripts/setup.sh
./scripts/check-format.sh
# The Android configuration first (libquillora.so alone, as an app's NDK
# build makes it); the main build's tests check it and run it on a JVM.
BUILD_DIR=build-android ./scripts/build.sh -DQUILLORA_TARGET=android -DQUILLORA_WERROR=ON
BUILD_DIR=build ./scripts/build.sh -DQUILLORA_WERROR=ON -DQUILLORA_ANDROID_LIBRARY="$PWD/build-android/libquillora.so"
ctest --test-dir build --output-on-failure -j "$JOBS"
# Threading tests and end-to-end runs again under ThreadSanitizer, compiled
# with char unsigned as on ARM.
BUILD_DIR=build-tsan ./scripts/build.sh -DQUILLORA_SANITIZE=thread -DCMAKE_CXX_FLAGS=-funsigned-char -DQUILLORA_BENCH=OFF -DQUILLORA_DESKTOP=OFF \
  -DQUILLORA_BUILD_CONTENT=OFF -DQUILLORA_CONTENT_DIR="$PWD/build/content"
# LP_NUM_THREADS=0: llvmpipe rasterises on the calling thread; its own worker
# threads are not instrumented and only add noise to the race reports.
# Besides the tests named Threads, the whole game end to end: the main road,
# the runner importing a photo on its worker, the runner downloading the
# more-games catalogue from a loopback server.
TSAN_TESTS='Threads|MainRoad|ImportRun|MoreRun'
LP_NUM_THREADS=0 TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R "$TSAN_TESTS"

# Fuzz smoke: every libFuzzer target for 20 s from its seeds, so that a crash
# on them fails here (scripts/fuzz.sh runs them longer).
JOBS=2 ./scripts/fuzz.sh 20
