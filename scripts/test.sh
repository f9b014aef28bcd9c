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
# Every test runs once, and a test that fails has failed: the harness waits on
# conditions, with deadlines a loaded machine meets.
status=0
ctest --test-dir build --output-on-failure -j"$jobs" -LE '^external-dialog$' || status=1
# Except the tests that type into real dialogs of other programs (the desktop
# portal's GTK file chooser, zenity), labelled external-dialog: one that fails is
# run once more. Those programs take keys only once their windows are ready, which
# nothing the test can see marks, so typing goes by fixed pauses that a busy
# machine can outrun. The first failure's output stays in the log; a fault that
# is really there fails both times.
ctest --test-dir build --output-on-failure -j"$jobs" -L '^external-dialog$' --repeat until-pass:2 || status=1
# The module and editor tests once more in a host whose C locale writes a
# decimal comma, as a Qt host sets the user's locale (es_ES here) before it
# loads plug-ins: the test host sets HZ_TEST_HOST_LOCALE before loading a module.
# (Not the other programs' scanners, nor the typing into their dialogs.)
HZ_TEST_HOST_LOCALE=es_ES.UTF-8 ctest --test-dir build --output-on-failure -j"$jobs" \
  -L '^(module|editor-window)$' -LE '^external-dialog$' -E '^scanner\.' || status=1
exit "$status"
