#!/usr/bin/env bash
# Takes screenshots (PNG) of the editor opened by a CLAP host on a private
# Xvfb: fresh, with a song and a selection, with a generated set, and showing
# an error. Usage: bash scripts/screenshots.sh [output folder] (default:
# ./screenshots). Uses the build folder in BUILD_DIR (default: build).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
build="${BUILD_DIR:-$here/build}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target hz_clap editor_screenshots_test -j"$(nproc)"

mkdir -p "$out"
# Without DISPLAY the test harness starts its own Xvfb, so nothing appears on
# the user's screen and the pictures do not depend on the desktop.
env -u DISPLAY HZ_SCREENSHOT_DIR="$out" "$build/tests/editor_window/editor_screenshots_test"
ls -1 "$out"/*.png
