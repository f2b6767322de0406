#!/usr/bin/env bash
# Configures and builds Kolvarin into build/ at the repository root.
# Extra arguments go to the cmake configure step, e.g. -DBUILD_TESTING=ON.
# Does not install packages: run scripts/setup.sh first.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD_DIR=build

# A build tree configured for another checkout (a copied or moved tree)
# cannot be reused: cmake refuses it.  Start that one afresh.
cache="$BUILD_DIR/CMakeCache.txt"
if [[ -f $cache ]]; then
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  if [[ -n $home && $home != "$ROOT" ]]; then
    echo "build: $BUILD_DIR was configured for $home; configuring afresh"
    rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
  fi
fi

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" -j2
