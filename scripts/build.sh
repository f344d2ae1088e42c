#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR) with Ninja.
# Extra arguments go to cmake's configure step, e.g. -DQUILLORA_SANITIZE=thread.
# JOBS=N (or CMAKE_BUILD_PARALLEL_LEVEL=N) limits the parallel jobs; every core by default.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
export JOBS  # the content generator's threads follow it
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"
