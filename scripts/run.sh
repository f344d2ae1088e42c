#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it: in a desktop window when
# a display is available (or under a virtual display when xvfb-run exists and
# QUILLORA_XVFB=1), headless otherwise. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=build ./scripts/build.sh
GAME=build/quillora
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$GAME" "$@"
elif [ "${QUILLORA_XVFB:-0}" = 1 ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$GAME" "$@"
else
  echo "No display found: running headless (set DISPLAY for the desktop window)." >&2
  exec "$GAME" --headless "$@"
fi
