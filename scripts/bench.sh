#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its own figures (nothing is asserted).
# The load and generation figures come beside a reference measured in the same
# run, as a ratio over paired runs; PAIRS sets how many (default: 9 for the
# loads, 7 for generation).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target import_export_bench generate_bench plugin_poll_bench run_bench -j"$(nproc)"
for b in bench/import_export_bench bench/generate_bench bench/plugin_poll_bench tests/realtime/run_bench; do
  echo "== $(basename "$b")"
  case "$b" in
    bench/import_export_bench|bench/generate_bench) "$build/$b" ${PAIRS:+"$PAIRS"} ;;
    *) "$build/$b" ;;
  esac
done
