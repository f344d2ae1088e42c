#!/usr/bin/env bash
# Installs what the quantizer benchmark compares against: pngquant (run as a
# separate program) and natural photographs shipped by Debian packages. Not
# part of the normal set-up: the benchmark skips its comparison without them.
set -euo pipefail
PACKAGES=(pngquant python3-skimage python-matplotlib-data)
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
