#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it in a desktop window: on
# the display there is, or under a virtual display when QUILLORA_XVFB=1.
# Without either it says how to get a window and stops. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=build ./scripts/build.sh
GAME=build/quillora
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$GAME" "$@"
fi
if [ "${QUILLORA_XVFB:-0}" != 1 ]; then
  cat >&2 <<'TEXT'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so there is no window to play in.
  Play under a virtual display:   QUILLORA_XVFB=1 ./scripts/run.sh
  The headless runner, build/quillora --headless, plays scripted runs without a window
  for tests and screenshots (build/quillora --help lists its script commands).
TEXT
  exit 1
fi
if ! command -v xvfb-run >/dev/null; then
  echo "QUILLORA_XVFB=1 needs xvfb-run (Debian package xvfb; scripts/setup.sh installs it)." >&2
  exit 1
fi
# The first free display number from 99 up, so that it can be named here.
n=99
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
AUTH="${TMPDIR:-/tmp}/quillora-xvfb-$n.auth"
cat >&2 <<TEXT
Playing on the virtual display :$n (1280 x 1024; Ctrl+C ends the game).
  Look at it from another shell:
    XAUTHORITY=$AUTH xwd -root -display :$n | xwdtopnm | pnmtopng > screen.png
TEXT
exec xvfb-run -n "$n" -f "$AUTH" -s "-screen 0 1280x1024x24" "$GAME" "$@"
