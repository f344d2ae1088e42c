#!/usr/bin/env bash
# Installs what the quantizer benchmark compares against: pngquant (run as a
# separate program) and natural photographs shipped by Debian packages: the
# data images of scikit-image, matplotlib and scikit-learn, and the photographs
# among the wallpapers of Plasma, Lomiri and MATE (free licences: GPL-2+,
# CC-BY, CC-BY-SA, CC0, BSD; the list is bench/PhotoSet.cpp). About 190 MB
# to download. Not part of the normal set-up: the benchmark skips its
# comparison without them, and uses whichever photos are installed.
set -euo pipefail
PACKAGES=(pngquant python3-skimage python-matplotlib-data python3-sklearn plasma-workspace-wallpapers
          lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 mate-backgrounds)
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
