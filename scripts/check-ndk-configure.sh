#!/usr/bin/env bash
# Configures and builds the Android configuration the way the NDK's
# toolchain file restricts CMake's search, as far as that can be done
# without an NDK: ANDROID is set, and find_package, find_library and
# find_path look only inside one staged root (CMAKE_FIND_ROOT_PATH with
# every mode but programs ONLY). The root holds nothing but the files of the
# dependencies' Debian packages (headers, libraries, their CMake packages),
# with every .pc file left out, jni.h and the EGL, GLESv2 and log libraries
# where an NDK sysroot has them, and pkg-config does not exist.
#
# What it proves: the CMake code of this configuration needs no pkg-config
# and no .pc file, finds every dependency through find_package or
# find_library inside the search root it is given (so an app can hand it
# prefab packages, vcpkg's or its own builds), takes jni.h from that root, and
# builds libquillora.so with 16 KB load alignment and no desktop library.
# What it does not prove: anything about the NDK's clang, bionic, libc++ or
# lld (this is the host's g++ and glibc, whose compiler still sees the
# machine's own headers), about its toolchain file beyond the search
# restriction, about the target names of a given prefab or vcpkg package, or
# that the library runs on a device.
#
#     ./scripts/check-ndk-configure.sh        # build-ndk-sim/, then its checks
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
build=build-ndk-sim
root="$PWD/$build/search-root"
arch=$(gcc -print-multiarch)

# ---- the search root: the dependencies' packages and an NDK-like sysroot part
DEPENDENCIES=(
  zlib1g-dev zlib1g libpng-dev libpng16-16 libwebp-dev libwebp7 libwebpdemux2
  libfreetype-dev libfreetype6 libharfbuzz-dev libharfbuzz0b libcurl4-openssl-dev libcurl4
  libzip-dev libzip4 zipcmp zipmerge ziptool libjsoncpp-dev libjsoncpp25 libpugixml-dev libpugixml1v5
  libegl-dev libgles-dev libgl-dev android-liblog-dev android-liblog
)
rm -rf "$root"
mkdir -p "$root"
for package in "${DEPENDENCIES[@]}"; do
  dpkg-query -L "$package:$(dpkg --print-architecture)" 2>/dev/null || dpkg-query -L "$package"
done | sort -u | while read -r path; do
  case "$path" in
    */pkgconfig/*|/usr/share/*|/.) continue ;;
  esac
  if [ -f "$path" ] || { [ -L "$path" ] && [ ! -d "$path" ]; }; then
    mkdir -p "$root$(dirname "$path")"
    ln -sf "$path" "$root$path"
  fi
done
# An NDK sysroot has jni.h, and liblog, in the plain places (Debian keeps
# liblog's header and library in android/ folders, which the build also
# looks in).
jdk_include=$(dirname "$(ls /usr/lib/jvm/*/include/jni.h | head -1)")
ln -sf "$jdk_include/jni.h" "$jdk_include/linux/jni_md.h" "$root/usr/include/"
ln -sf "/usr/lib/$arch/android/liblog.so" "$root/usr/lib/$arch/liblog.so"
if find "$root" -name '*.pc' | grep -q .; then echo "a .pc file is in the search root"; exit 1; fi

# ---- configure and build with the search restricted to the root
rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$root/none" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DANDROID=ON -DQUILLORA_WERROR=ON \
  -DCMAKE_FIND_ROOT_PATH="$root" \
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
  -DPKG_CONFIG_EXECUTABLE="$root/no-pkg-config"
cmake --build "$build" -j "$JOBS" --target quillora

# ---- what was found comes from the root, and the library is the Android one
library="$build/libquillora.so"
outside=$(grep -E '^(QUILLORA_[A-Z0-9_]+|JAVA_INCLUDE_PATH|[A-Za-z]+_DIR|[A-Z]+_(LIBRARY|INCLUDE_DIR)[A-Z_]*):(PATH|FILEPATH)=/' \
  "$build/CMakeCache.txt" | grep -v "=$root" | grep -v -- '-NOTFOUND' | grep -v '^QUILLORA_CONTENT_DIR' || true)
if [ -n "$outside" ]; then
  echo "found outside the search root:"
  echo "$outside"
  exit 1
fi
python3 tests/platform/android/check_android_library.py readelf "$library"
echo "check-ndk-configure: $library configured and built with the search restricted to $root"
