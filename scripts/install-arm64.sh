#!/usr/bin/env bash
# Installs Debian's cross compiler for 64-bit ARM and the given packages for
# arm64 (multiarch), after the native ones (scripts/setup.sh) so that both
# architectures come at the same versions. Idempotent.
#
#     ./scripts/install-arm64.sh [--with-qemu] PACKAGE...   # each PACKAGE as PACKAGE:arm64
set -euo pipefail
cd "$(dirname "$0")/.."
wanted=(crossbuild-essential-arm64)
if [ "${1:-}" = "--with-qemu" ]; then
  wanted+=(qemu-user)
  shift
fi
for p in "$@"; do wanted+=("$p:arm64"); done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  ./scripts/setup.sh
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then $SUDO dpkg --add-architecture arm64; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
