#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are skipped; apt-get update runs once.
set -euo pipefail

PACKAGES=(
  # build, tests, benchmarks
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  # formatting check
  clang-format
  # GL ES 2 / EGL (headless llvmpipe and the desktop window)
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  # desktop window, input, audio
  libsdl2-dev libsdl2-mixer-dev libasound2-dev
  # images
  libpng-dev libwebp-dev libjpeg-dev
  # JSON and plist (XML)
  libjsoncpp-dev libpugixml-dev
  # the content pack as a zip archive (writing and reading)
  libzip-dev
  # text
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-noto-core fonts-noto-cjk
  # HTTP (client, and a real server for the tests)
  libcurl4-openssl-dev python3 ca-certificates
  # content generation
  libcairo2-dev libpango1.0-dev fonts-noto-color-emoji libmp3lame-dev libmpg123-dev
  # desktop play under a virtual display
  xvfb xauth x11-apps netpbm
  # a JDK: jni.h for the Android library, java and javac for its tests on a JVM
  openjdk-17-jdk-headless
  # the Android configuration tested on Linux: liblog (logcat's library),
  # libzip's tools (its CMake package names them), ProGuard for the keep
  # rules, openssl for the test certificates of HTTPS
  android-liblog-dev zipcmp zipmerge ziptool proguard-cli openssl
  # fuzzing: clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
