#!/usr/bin/env bash
# Installs what the build needs (Debian bookworm), builds both plug-ins and
# installs them for the user's hosts (~/.vst3 and ~/.clap).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
packages=$(grep -v '^#' scripts/packages.txt | xargs)
$sudo_cmd apt-get update
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends $packages

# A locale with a decimal comma, so the tests can show that the numbers the plug-in
# writes (info line, labels) do not follow the host's locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
  $sudo_cmd localedef -i es_ES -f UTF-8 es_ES.UTF-8 || echo "note: es_ES.UTF-8 locale not generated"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

if [ -d build/bin/Halvorn-Zandorelle.vst3 ]; then
  mkdir -p "$HOME/.vst3" "$HOME/.clap"
  rm -rf "$HOME/.vst3/Halvorn-Zandorelle.vst3"
  cp -r build/bin/Halvorn-Zandorelle.vst3 "$HOME/.vst3/"
  cp build/bin/Halvorn-Zandorelle.clap "$HOME/.clap/"
  echo "Installed into $HOME/.vst3 and $HOME/.clap"
fi
