#!/usr/bin/env bash
# Configures and builds into ${BUILD_DIR:-build}; QUIVANE_CMAKE_ARGS adds options at the first
# configuration (CI turns on the strict warnings with it).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUIVANE_CMAKE_ARGS:-}
fi
cmake --build "$build_dir" "$@"
