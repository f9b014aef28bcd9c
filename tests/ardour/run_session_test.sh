#!/usr/bin/env bash
# Runs a session script (session_presets.lua unless another is named) in
# Ardour's headless Lua session (Dummy audio backend) against the built VST3
# module.
#
#   run_session_test.sh <Halvorn-Zandorelle.vst3> <plugin-scan preload library> [script]
#
# Ardour's config, cache, data and plug-in folders live in a private home that
# is removed afterwards: nothing of the user's is scanned, read or written
# (Ardour always adds the system-wide /usr/lib/vst3 and /usr/local/lib/vst3 to
# its VST3 search path; on the CI machine they do not exist). The whole run is
# bounded in time, so a host call that hangs fails the test instead of
# stalling it.
# Exit status: 0 passed, 1 failed, 77 Ardour or sox is not installed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bundle=${1:?path of the .vst3 bundle}
preload=${2:?path of the plug-in scan preload library}
script=${3:-session_presets.lua}
limit=${HZ_ARDOUR_TEST_SECONDS:-60}  # seconds per Ardour run

command -v ardour7-lua >/dev/null || { echo "ardour7-lua not installed"; exit 77; }
command -v sox >/dev/null || { echo "sox not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/hz ardour XXXXXX")
# LD_PRELOAD splits its list at spaces and colons: the library goes in by a
# path that holds neither, whatever the build folder is called.
preload_dir=$(mktemp -d /tmp/hz-ardour-preload.XXXXXX)
trap 'rm -rf "$work" "$preload_dir"' EXIT
cp "$preload" "$preload_dir/hz_ardour_plugin_scan.so"
preload="$preload_dir/hz_ardour_plugin_scan.so"

home="$work/home"
mkdir -p "$home/.config/ardour7" "$home/.cache" "$home/.local/share" "$home/.vst3"
# Ardour hides its Dummy backend unless told otherwise.
cat >"$home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF
# A copy, dated a little in the past: Ardour trusts its scan only when the scan
# result is newer than the module by whole seconds, and a module built the
# second before the test would be dropped as changed since its scan.
cp -R "$bundle" "$home/.vst3/Halvorn-Zandorelle.vst3"
find "$home/.vst3/Halvorn-Zandorelle.vst3" -exec touch -h -d "@$(( $(date +%s) - 10 ))" {} +
preset_dir="$home/.vst3/presets/Halvorn/Halvorn Zandorelle"
mkdir -p "$preset_dir"

# A short song with clear onsets: a plucked note every half second.
song="$work/Canción de prueba ñ 100%.wav"
sox -q -n -r 44100 -c 2 -b 16 "$song" synth 0.12 pluck C3 fade 0 0.12 0.08 pad 0 0.38 repeat 11 \
  || { echo "sox could not write the song"; exit 1; }

# One run of the script per phase, each bounded in time; the second needs the first.
run_phase() {
  local phase=$1 start output status elapsed_ms
  start=$(date +%s%N)
  output=$(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
               XDG_DATA_HOME="$home/.local/share" LV2_PATH="$home/.lv2" LADSPA_PATH="$home/.ladspa" LXVST_PATH="$home/.lxvst" \
               HZ_PHASE="$phase" HZ_SESSION_DIR="$work/Sesión ñ prueba" HZ_PRESET_DIR="$preset_dir" \
               HZ_SONG="$song" LD_PRELOAD="$preload" \
               timeout -k 5 "$limit" ardour7-lua "$here/$script" 2>&1)
  status=$?
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "$output"
  echo "ardour7-lua ($phase): exit status $status after $((elapsed_ms / 1000)).$(printf %03d $((elapsed_ms % 1000))) s"
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "FAIL: Ardour did not finish within $limit s (a call into the plug-in hangs?)"
    return 1
  fi
  # Judged by the script's own last word: Ardour's teardown after it is not ours.
  grep -q "^ARDOUR-SESSION-TEST: OK" <<<"$output"
}

run_phase create && run_phase reopen
