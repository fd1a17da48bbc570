#!/usr/bin/env bash
# The panel's window under a Wayland compositor: weston's headless backend on a small screen, at
# the output's own scale and at Qt's, and on a screen the window fits with room. Each run starts
# weston with a solid background and panel colour and runs the window test in it, which takes a
# screenshot. Skips (77) without weston, its headless backend or Qt's Wayland platform plugin.
# usage: compositor_fit_test.sh PATH/TO/compositor_fit_test
set -uo pipefail
probe="$1"
for tool in weston weston-screenshooter; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
backend="$(ls /usr/lib/*/libweston-*/headless-backend.so 2> /dev/null | head -n 1)"
[ -n "$backend" ] || { echo "skipped: weston's headless backend is not installed"; exit 77; }
plugin="$(ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so 2> /dev/null | head -n 1)"
[ -n "$plugin" ] || { echo "skipped: Qt's Wayland platform plugin (qt6-wayland) is not installed"; exit 77; }

work="$(mktemp -d)"
chmod 700 "$work"
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

background=204060
panel=a05020
cat > "$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff$background
panel-color=0xff$panel
clock-format=none
INI

failures=0
# screen, weston's output scale, Qt's scale factor
for run in "1024x600 1 1" "1024x600 1 1.5" "1024x600 2 1" "1920x1080 1 1"; do
  read -r size output_scale qt_scale <<< "$run"
  socket="brelin-$$"
  XDG_RUNTIME_DIR="$work" timeout 60 weston --backend=headless-backend.so --use-pixman \
    --width="${size%x*}" --height="${size#*x}" --scale="$output_scale" --socket="$socket" \
    --config="$work/weston.ini" --debug > "$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 50); do [ -S "$work/$socket" ] && break; sleep 0.1; done
  if [ ! -S "$work/$socket" ]; then
    echo "FAIL $run: weston did not start"; cat "$work/weston.log"; failures=$((failures + 1))
  else
    # In the sanitizer build: no leak check here. libwayland-client and the graphics libraries
    # Qt's Wayland plugin loads (and unloads, so their frames have no name) keep allocations past
    # exit; the panel's own code is leak-checked by the offscreen tests.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
      QT_SCALE_FACTOR="$qt_scale" BRELIN_TEST_BACKGROUND="$background" BRELIN_TEST_PANEL="$panel" \
      timeout 30 "$probe" --gtest_brief=1 > "$work/probe.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ] && grep -q '^screen ' "$work/probe.log"; then
      grep '^screen ' "$work/probe.log" | sed "s/^/ok   $run: /"
    else
      echo "FAIL $run (exit $status):"; grep -v '^QStandardPaths' "$work/probe.log"
      failures=$((failures + 1))
    fi
  fi
  kill "$weston_pid" 2> /dev/null
  wait "$weston_pid" 2> /dev/null
  weston_pid=""
  rm -f "$work/$socket" "$work/$socket.lock"
done
exit $((failures > 0))
