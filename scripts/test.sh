#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The single-instance and start-up tests start the real program, which needs a display.
exec xvfb-run -a -s "-screen 0 1280x800x24" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure "$@"
