#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it in a desktop window: on
# the display there is, or under a virtual display when QUILLORA_XVFB=1.
# Without either it says how to get a window and stops, before building.
# Setting up and building are one line each with its time (their output is
# in build/logs/run/). Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QUILLORA_XVFB:-0}" != 1 ]; then
  cat >&2 <<'TEXT'
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so there is no window to play in.
  Play under a virtual display:   QUILLORA_XVFB=1 ./scripts/run.sh
  The headless runner, build/quillora --headless, plays scripted runs without a window
  for tests and screenshots (build/quillora --help lists its script commands).
TEXT
  exit 1
fi

source scripts/lib/stages.sh
stages_begin build/logs/run
stage setup ./scripts/setup.sh
stage build env BUILD_DIR=build ./scripts/build.sh
stages_summary
GAME=build/quillora
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$GAME" "$@"
fi
if ! command -v xvfb-run >/dev/null; then
  echo "QUILLORA_XVFB=1 needs xvfb-run (Debian package xvfb; scripts/setup.sh installs it)." >&2
  exit 1
fi
# The first free display number from 99 up, so that it can be named here.
n=99
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
# The display's key, in a folder of this run's own, removed when the game ends.
AUTH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillora-xvfb-XXXXXX")
trap 'rm -rf "$AUTH_DIR"' EXIT
AUTH="$AUTH_DIR/auth"
cat >&2 <<TEXT
Playing on the virtual display :$n (1280 x 1024; Ctrl+C ends the game).
  Look at it from another shell:
    XAUTHORITY=$AUTH xwd -root -display :$n | xwdtopnm | pnmtopng > screen.png
TEXT
xvfb-run -n "$n" -f "$AUTH" -s "-screen 0 1280x1024x24" "$GAME" "$@"
