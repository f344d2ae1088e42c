#!/usr/bin/env bash
# Plays the same headless runs in two builds and compares what a player and the
# host would see: every screenshot, the host log and the saved files, byte for
# byte. For changes that must not change behaviour (a refactor, a speed-up that
# keeps every screen).
#
#     scripts/compare-behaviour.sh BASE_BUILD NEW_BUILD [KEEP_DIR]
#
# Each build plays with its own content pack. The runs are the scripts in
# scripts/behaviour/ (with the options below); KEEP_DIR keeps every output for
# a look (default: a temporary folder, removed when all is the same). The
# device's random id (quillorauuid.dat) is the one file not compared.
# Exit status: 0 all the same, 1 something differs, 2 a run failed.
set -euo pipefail

if [ $# -lt 2 ]; then
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
base=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
keep=${3:-}
out=${keep:-$(mktemp -d)}
mkdir -p "$out"

# name | script | extra options (the photo is the base build's, so both import the same bytes)
runs=(
    "road|road.txt|"
    "import|import.txt|--photo $base/content-sheets/pictures_1.png"
    "agree|agree.txt|--device-language ko"
    "board|board.txt|--board img/1/1_600_001 --type 0"
)

play() {  # build side run script options...
    local build=$1 side=$2 run=$3 script=$4
    shift 4
    local dir="$out/$run/$side"
    rm -rf "$dir"
    mkdir -p "$dir/shots" "$dir/files"
    if ! "$build/quillora" --headless --content "$build/content" --writable "$dir/files" \
        --script "$here/behaviour/$script" --screenshots "$dir/shots" \
        --host-log "$dir/host.log" "$@" >"$dir/output.txt" 2>&1; then
        echo "compare-behaviour: the $run run failed in $build (see $dir/output.txt)" >&2
        return 1
    fi
    rm -f "$dir/files/quillorauuid.dat"
}

status=0
for entry in "${runs[@]}"; do
    IFS='|' read -r run script options <<<"$entry"
    # shellcheck disable=SC2086  # the options are words
    play "$base" base "$run" "$script" $options || exit 2
    # shellcheck disable=SC2086
    play "$new" new "$run" "$script" $options || exit 2
    shots=$(find "$out/$run/base/shots" -name '*.png' | wc -l)
    files=$(find "$out/$run/base/files" -type f | wc -l)
    calls=$(wc -l <"$out/$run/base/host.log")
    differs=()
    for part in shots files host.log; do
        if ! diff -r -q "$out/$run/base/$part" "$out/$run/new/$part" >"$out/$run/$part.diff" 2>&1; then
            differs+=("$part")
        fi
    done
    if [ ${#differs[@]} -eq 0 ]; then
        printf '%-8s same: %d screenshots, %d files, %d host calls\n' "$run" "$shots" "$files" "$calls"
    else
        printf '%-8s DIFFERS in %s (see %s)\n' "$run" "${differs[*]}" "$out/$run/*.diff"
        sed 's/^/    /' "$out/$run/"*.diff | head -20
        status=1
    fi
done
if [ "$status" -eq 0 ] && [ -z "$keep" ]; then rm -rf "$out"; fi
if [ "$status" -ne 0 ]; then echo "outputs kept in $out"; fi
exit "$status"
