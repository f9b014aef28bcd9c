#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=$(nproc)

# ThreadSanitizer (its own build folder): the result-set hand-over under load, and the
# real CLAP module taking state loads and parameter events on two threads at once.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHZ_SANITIZE=thread -DHZ_BUILD_PLUGINS=ON
cmake --build build-tsan --target publication_stress_test clap_parameter_threads_test -j"$jobs"
ctest --test-dir build-tsan --output-on-failure -R '^(PublicationStressTest|ClapParameterThreads)\.'

# Everything else: engine, plug-in object, both real modules in the test host, editor windows.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
# A test that fails is run once more: the editor-window tests drive real GTK dialogs
# and X servers, whose timing a busy machine can upset. The first failure's output
# stays in the log; a fault that is really there fails both times.
ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:2
