#!/usr/bin/env bash
# Builds the benchmarks of bench/ and runs them one after the other, headless;
# each prints its settings and, last, one line per case:
#   <case> ratio <ours/floor> ours <value> floor <value>
# The case lines of all of them are repeated together at the end, with the
# machine they ran on.
#
#   bash scripts/bench.sh                   # every benchmark
#   bash scripts/bench.sh bench_scale       # only the ones named
#
# Run it on a machine that is otherwise quiet: the ratios compare our code
# with a floor measured in the same run, but a busy machine still spreads them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  benches=(bench_render bench_exam bench_practice bench_scale bench_review bench_stats bench_exchange)
fi
BUILD_DIR=$BUILD_DIR bash scripts/build.sh "${benches[@]}"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for b in "${benches[@]}"; do
  echo "== $b"
  "$BUILD_DIR/bench/$b" 2>&1 | tee -a "$log"
done
echo "== all cases ($(nproc) processors, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1))"
grep -E '^[a-z0-9_]+ ratio ' "$log"
