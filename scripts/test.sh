#!/usr/bin/env bash
# Sets up the machine, builds everything and runs all tests, one stage a
# line with its time, then a summary with the tests passed and failed; each
# stage's whole output is in build/logs/test/.
# JOBS=N (or CMAKE_BUILD_PARALLEL_LEVEL=N) limits the parallel build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
export JOBS
source scripts/lib/stages.sh
stages_begin build/logs/test

stage setup ./scripts/setup.sh
stage format ./scripts/check-format.sh
# The Android configuration first (libquillora.so alone, as an app's NDK
# build makes it); the main build's tests check it and run it on a JVM.
stage android-build env BUILD_DIR=build-android ./scripts/build.sh -DQUILLORA_TARGET=android
stage build env BUILD_DIR=build ./scripts/build.sh -DQUILLORA_ANDROID_LIBRARY="$PWD/build-android/libquillora.so"
stage tests ctest --test-dir build --output-on-failure -j "$JOBS"
# Threading tests and end-to-end runs again under ThreadSanitizer, compiled
# with char unsigned as on ARM. Besides the tests named Threads, the whole
# game end to end: the main road, the runner importing a photo on its
# worker, the runner downloading the more-games catalogue from a loopback server.
stage tsan-build env BUILD_DIR=build-tsan ./scripts/build.sh -DQUILLORA_SANITIZE=thread \
  -DCMAKE_CXX_FLAGS=-funsigned-char -DQUILLORA_BENCH=OFF -DQUILLORA_DESKTOP=OFF \
  -DQUILLORA_BUILD_CONTENT=OFF -DQUILLORA_CONTENT_DIR="$PWD/build/content"
# LP_NUM_THREADS=0: llvmpipe rasterises on the calling thread; its own worker
# threads are not instrumented and only add noise to the race reports.
stage tsan-tests env LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R 'Threads|MainRoad|ImportRun|MoreRun'
# Fuzz smoke: every libFuzzer target for 20 s from its seeds, so that a crash
# on them fails here (scripts/fuzz.sh runs them longer).
stage fuzz ./scripts/fuzz.sh 20

stages_end
