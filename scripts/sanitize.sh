#!/usr/bin/env bash
# Builds the suites that show no web page with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SANITIZE_BUILD_DIR:-build-sanitize}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  extra=()
  if command -v ccache >/dev/null 2>&1; then extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZT_SANITIZE=ON "${extra[@]}"
else
  # Suites added since the last run must be in the list below.
  cmake -S . -B "$BUILD_DIR" > /dev/null
fi
# The targets of the suites labelled "core", named <folder>_<suite>.
mapfile -t suites < <(ctest --test-dir "$BUILD_DIR" -L core -N | sed -n 's/^ *Test *#[0-9]*: *\([a-z]*\)\.\(tst_[a-z_]*\)$/\1_\2/p')
[ ${#suites[@]} -gt 0 ] || { echo "no sanitizer suites found" >&2; exit 1; }
targets=()
for t in "${suites[@]}"; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
# Leaks are reported by the libraries we load as much as by us; the
# sanitizers watch memory errors and undefined behaviour.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD_DIR" -L core --output-on-failure "$@"
