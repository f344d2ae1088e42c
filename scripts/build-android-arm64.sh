#!/usr/bin/env bash
# Cross-builds the Android configuration (libquillora.so alone,
# -DQUILLORA_TARGET=android) for 64-bit ARM with Debian's cross compiler and
# arm64 libraries, and checks the library as the native test does: an
# aarch64 ELF, no desktop library needed, liblog needed, every load segment
# aligned to 16 KB. This is glibc and GNU ld, not the NDK's bionic and lld:
# it shows that the configuration and its link flags hold for ARM, not that
# the library runs on a phone. Not part of CI (the arm64 packages are large).
#
#     ./scripts/build-android-arm64.sh        # build-android-arm64/libquillora.so
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
JOBS=${JOBS:-$(nproc)}

# ---- packages: the cross compiler and the arm64 libraries the library links
ARM_PACKAGES=(
  libegl-dev libgles-dev
  libpng-dev libwebp-dev zlib1g-dev
  libjsoncpp-dev libpugixml-dev libzip-dev
  libfreetype-dev libharfbuzz-dev
  libcurl4-openssl-dev
  android-liblog-dev
)
# The native packages too: the JDK's jni.h, libzip's tools.
./scripts/setup.sh
./scripts/install-arm64.sh "${ARM_PACKAGES[@]}"

# ---- cross build of the library alone
cmake -S . -B build-android-arm64 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DQUILLORA_TARGET=android -DQUILLORA_WERROR=ON
cmake --build build-android-arm64 -j "$JOBS"

library=build-android-arm64/libquillora.so
file -L "$library" | grep -q "ARM aarch64" || { echo "$library is not an aarch64 library"; exit 1; }
python3 tests/platform/android/check_android_library.py aarch64-linux-gnu-readelf "$library"
echo "build-android-arm64: $library built and checked in $(($(date +%s) - start)) s"
