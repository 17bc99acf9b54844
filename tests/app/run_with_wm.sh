#!/usr/bin/env bash
# Runs a test binary with its arguments on an X display of its own with a
# window manager, as a candidate's desktop has one: the manager frames,
# stacks and activates the windows, where a bare X server leaves them as the
# program put them. Usage: run_with_wm.sh <binary> [args]; the exit status is
# the binary's, 77 (skipped) where xvfb-run or openbox is missing.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: run_with_wm.sh <binary> [args]" >&2; exit 2; }
if [ -z "${ZT_WM_DISPLAY:-}" ]; then
  for tool in xvfb-run openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  # A display of its own even where one is set: the manager must not take
  # over a desktop (or another test's display).
  export ZT_WM_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true' EXIT
# The manager is up once it names itself on the root window.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm" 2>/dev/null || { echo "openbox ended before it managed the display" >&2; exit 1; }
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "openbox did not manage the display within 30 seconds" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
