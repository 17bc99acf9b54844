#!/usr/bin/env bash
# Configures (once) and builds everything, or only the targets given as
# arguments; the program folder is build/app/.
set -euo pipefail
cd "$(dirname "$0")/.."
# One build at a time per build folder: two ninja runs in one folder spoil its logs.
if [ -z "${ZT_BUILD_LOCKED:-}" ] && command -v flock >/dev/null 2>&1; then
  export ZT_BUILD_LOCKED=1
  exec flock "/tmp/zt-build-$(id -u).lock" "$0" "$@"
fi
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  extra=()
  # A compiler cache, where one is installed, makes rebuilds in a second checkout cheap.
  if command -v ccache >/dev/null 2>&1; then extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_WERROR=ON "${extra[@]}"
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
