#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each for a while (default 60 s; `bash scripts/fuzz.sh 1800` for a long
# run), starting from the seed corpus in fuzz/corpus. Findings are written
# to build-fuzz/findings/; the script fails when a target crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# clang and its sanitizer and fuzzer runtimes (Debian 12), installed when missing.
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  extra=()
  if command -v ccache >/dev/null 2>&1; then extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_FUZZ=ON "${extra[@]}"
fi
targets=(fuzz_command fuzz_search_trim fuzz_bank_source fuzz_ini_date fuzz_xlsx fuzz_qti fuzz_sync_batch)
args=()
for t in "${targets[@]}"; do args+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${args[@]}"
mkdir -p "$BUILD_DIR/findings"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in "${targets[@]}"; do
  corpus=$BUILD_DIR/corpus/${t#fuzz_}
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"${t#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  log=$BUILD_DIR/findings/$t.log
  if "$BUILD_DIR/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
       -artifact_prefix="$BUILD_DIR/findings/$t-" "$corpus" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$t: ${runs:-?} executions in ${seconds}s, no crash"
  else
    echo "$t: FAILED, see $log" >&2
    # The report and its stack, without the shadow-memory dump that would bury them.
    grep -E '^==[0-9]+==|^ *#[0-9]+ 0x|SUMMARY|runtime error|Test unit written' "$log" | head -n 60 >&2
    status=1
  fi
done
exit $status
