#!/usr/bin/env bash
# Installs what is missing, builds the optimised program in build/ and starts the panel.
#   ./run.sh [FILE.arx]   with no file, a copy of the demo panel in your config folder
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_install_deps
# ccache keys on paths relative to the tree, so another clone reuses the objects.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

if [ ! -x build/bin/orvane ]; then
  echo "Built; the panel program is not part of this build yet."
  exit 0
fi

if [ $# -ge 1 ]; then
  config="$1"
else
  config="${XDG_CONFIG_HOME:-$HOME/.config}/orvane/demo.arx"
  if [ ! -f "$config" ]; then
    mkdir -p "$(dirname "$config")"
    cp examples/demo.arx "$config"
    echo "Copied the demo panel to $config"
  fi
fi

options=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  options+=(--headless)
  echo "No display: Orvane serves the protocol without a window (Ctrl+C ends it)."
fi
exec build/bin/orvane "${options[@]}" -- "$config"
