#!/usr/bin/env bash
# Runs check_tree.py against the program with what a screen reader has on a
# desktop: an X display, a D-Bus session and the accessibility bus, which
# the session starts on the first question (at-spi2-core's service file).
# Exit status 77 (skipped) where the machine lacks those pieces.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run_a11y.sh <program folder>/zhituxue}
for tool in dbus-run-session xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }
# Debian's bindings, not whatever python3 comes first on the path.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || { echo "SKIP: no display and no xvfb-run"; exit 77; }
  exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
exec dbus-run-session -- /usr/bin/python3 "$here/check_tree.py" "$program"
