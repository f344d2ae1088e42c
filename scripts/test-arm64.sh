#!/usr/bin/env bash
# Cross-builds the engine, the game and the tests for 64-bit ARM (aarch64)
# with Debian's cross compiler and arm64 libraries (multiarch), and runs the
# tests under qemu-user, GL tests included (Mesa's llvmpipe for arm64, its
# code generated for ARM and run by qemu). Slow: not part of CI's run.
#
#     ./scripts/test-arm64.sh              # build-arm64/, then all tests
#     ./scripts/test-arm64.sh -R Label     # extra arguments go to ctest
#
# The content pack is the native build's (build/content and build/content.zip,
# made first when missing): it is data, the same on every processor. Not
# built for ARM: the desktop window (SDL2) and the benchmarks. Left out of the
# run: the one test that needs the desktop window, and the JVM tests (this
# machine's JVM is amd64 and cannot load an aarch64 libquillora.so), and the
# thread checks' death test (see below).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
JOBS=${JOBS:-$(nproc)}

# ---- packages: the cross compiler, qemu-user and the arm64 libraries
ARM_PACKAGES=(
  libgtest-dev libgmock-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libpng-dev libwebp-dev libjpeg-dev
  libjsoncpp-dev libpugixml-dev libzip-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev
  libcurl4-openssl-dev
  libmpg123-dev  # the content tests decode the packaged sounds
)
./scripts/install-arm64.sh --with-qemu "${ARM_PACKAGES[@]}"

# ---- the content pack, from a native build
if [ ! -f build/content.zip ]; then
  cmake -S . -B build -G Ninja -DQUILLORA_WERROR=ON
  cmake --build build -j "$JOBS" --target content
fi

# ---- cross build and tests
cmake -S . -B build-arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DQUILLORA_WERROR=ON \
  -DQUILLORA_DESKTOP=OFF -DQUILLORA_BENCH=OFF -DQUILLORA_BUILD_CONTENT=OFF \
  -DQUILLORA_CONTENT_DIR="$PWD/build/content" -DQUILLORA_TEST_TIMEOUT=1800
cmake --build build-arm64 -j "$JOBS"
built=$(date +%s)

file -L build-arm64/quillora | grep -q "ARM aarch64" || { echo "build-arm64/quillora is not an aarch64 program"; exit 1; }
status=0
# Also left out: the death test of the thread checks, whose children run the
# test program again (exec), which the kernel cannot do for an aarch64 program
# without qemu registered as its interpreter (binfmt_misc).
ctest --test-dir build-arm64 --output-on-failure -j "$JOBS" \
  -E 'Runner\.InAWindowTheDesktopHostDrawsItsToast|^jvm_|ThreadChecks\.AnEngineCallFromAnotherThread' "$@" || status=$?
end=$(date +%s)
echo "test-arm64: build $((built - start)) s, tests $((end - built)) s, exit status $status"
exit $status
