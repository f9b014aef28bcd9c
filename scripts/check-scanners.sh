#!/usr/bin/env bash
# Lets two plug-in scanners we did not write look at the built modules:
# Ardour's VST3 scanner and Qtractor's CLAP scanner. Neither needs a display.
#
#   scripts/check-scanners.sh                  both, on build/bin
#   scripts/check-scanners.sh ardour <x.vst3>  one scanner, one module
#   scripts/check-scanners.sh qtractor <x.clap>
#
# Exit status: 0 when every scanner found the plug-in, 1 when one did not,
# 77 when a scanner is not installed (CTest reports that as skipped).
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

ardour_dir=/usr/lib/ardour7
qtractor_scan=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan

scan_ardour() {
  local bundle=$1
  [ -x "$ardour_dir/ardour-vst3-scanner" ] || { echo "ardour-vst3-scanner not installed"; return 77; }
  # The scanner exits 0 even when it fails, and writes a cache file: keep that
  # out of the user's cache folder and judge by what it prints.
  local cache output
  cache=$(mktemp -d)
  output=$(XDG_CACHE_HOME="$cache" LD_LIBRARY_PATH="$ardour_dir" timeout 60 \
           "$ardour_dir/ardour-vst3-scanner" -f -v "$bundle" 2>&1)
  rm -rf "$cache"
  echo "$output"
  if grep -q "Found Plugin: Halvorn Zandorelle" <<<"$output"; then
    echo "ardour: OK"
    return 0
  fi
  echo "ardour: the plug-in was not found in $bundle"
  return 1
}

scan_qtractor() {
  local module=$1
  [ -x "$qtractor_scan" ] || { echo "qtractor_plugin_scan not installed"; return 77; }
  local output
  output=$(echo "CLAP:$module" | timeout 60 "$qtractor_scan" 2>&1)
  echo "$output"
  if grep -q "^CLAP|Halvorn Zandorelle|" <<<"$output"; then
    echo "qtractor: OK"
    return 0
  fi
  echo "qtractor: the plug-in was not found in $module"
  return 1
}

case "${1:-all}" in
  ardour) scan_ardour "${2:?path of the .vst3 bundle}" ;;
  qtractor) scan_qtractor "${2:?path of the .clap file}" ;;
  all)
    scan_ardour "$here/build/bin/Halvorn-Zandorelle.vst3"; a=$?
    scan_qtractor "$here/build/bin/Halvorn-Zandorelle.clap"; q=$?
    [ $a -eq 0 ] && [ $q -eq 0 ] ;;
  *) echo "usage: $0 [ardour <bundle.vst3> | qtractor <module.clap>]"; exit 2 ;;
esac
