#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR) with Ninja,
# warnings as errors as CI builds it: the README's two commands and a build
# by hand share this one configuration, so each keeps the others' build warm.
# Extra arguments go to cmake's configure step, e.g. -DQUILLORA_SANITIZE=thread.
# The configure step runs only when the folder was not configured yet or was
# configured with other arguments (the build itself notices changed CMake files).
# JOBS=N (or CMAKE_BUILD_PARALLEL_LEVEL=N) limits the parallel jobs; every core by default.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
export JOBS  # the content generator's threads follow it
args=(-G Ninja "-DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}" -DQUILLORA_WERROR=ON "$@")
stamp="$BUILD_DIR/.configured-with"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${args[*]}" ]; then
  cmake -S . -B "$BUILD_DIR" "${args[@]}"
  printf '%s' "${args[*]}" >"$stamp"
fi
cmake --build "$BUILD_DIR" -j "$JOBS"
