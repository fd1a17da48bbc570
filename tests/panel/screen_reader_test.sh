#!/usr/bin/env bash
# The panel as a screen reader finds it: the real program under Xvfb on a session bus of its own,
# with the accessibility bus of at-spi2-core, walked by an AT-SPI client (pyatspi), as Orca would.
# Skips (77) where any of them is missing.
# usage: screen_reader_test.sh PATH/TO/brelin-controller
set -uo pipefail
panel="$1"
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session "$python" "$launcher"; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
"$python" -c 'import pyatspi' 2> /dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

if [ -z "${BRELIN_IN_SESSION:-}" ]; then
  # A session bus of the test's own, gone with it.
  BRELIN_IN_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
"$launcher" --launch-immediately > /dev/null 2>&1 &
pids+=($!)
export XDG_RUNTIME_DIR="$work"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 BRELIN_I2C_DEVICE=sim "$panel" \
  > "$work/panel.log" 2>&1 &
pids+=($!)
"$python" "$here/screen_reader_test.py" "$("$panel" --version | cut -d' ' -f2)"
