#!/usr/bin/env bash
# The panel under a real X server and window manager (Xvfb, openbox) on small screens and with
# larger fonts: the frame the window manager draws lies inside the screen. Skips (77) without them.
# usage: window_manager_test.sh PATH/TO/brelin-controller
set -uo pipefail
panel="$1"
for tool in Xvfb openbox xwininfo xprop; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
# screen, font DPI (96 is the default font; 120 the large one)
for run in "1024x600 96" "1366x768 96" "1366x768 110" "1024x600 120"; do
  read -r size dpi <<< "$run"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3> "$work/display" 2> /dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  openbox > /dev/null 2>&1 &
  wm=$!
  sleep 1
  QT_QPA_PLATFORM=xcb QT_FONT_DPI="$dpi" BRELIN_I2C_DEVICE=sim "$panel" > "$work/panel.log" 2>&1 &
  app=$!
  pids=("$app" "$wm" "$xvfb")
  id=""
  # The window shows after the first read of the camera (about 2 s of protocol pauses).
  for _ in $(seq 100); do
    id="$(xwininfo -root -tree 2> /dev/null | awk '/"Brelin controller R1.4"/ {print $1; exit}')"
    [ -n "$id" ] && extents="$(xprop -id "$id" _NET_FRAME_EXTENTS 2> /dev/null)" &&
      [[ "$extents" == *=* ]] && break
    sleep 0.1
  done
  sleep 1.5  # the window is placed again once its frame is known
  if [ -z "$id" ]; then
    echo "FAIL $run: no window"; failures=$((failures + 1))
  else
    info="$(xwininfo -id "$id")"
    x="$(awk '/Absolute upper-left X/ {print $4}' <<< "$info")"
    y="$(awk '/Absolute upper-left Y/ {print $4}' <<< "$info")"
    w="$(awk '/Width:/ {print $2}' <<< "$info")"
    h="$(awk '/Height:/ {print $2}' <<< "$info")"
    IFS=', ' read -r left right top bottom <<< "$(xprop -id "$id" _NET_FRAME_EXTENTS | cut -d= -f2)"
    fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    sw="${size%x*}" sh="${size#*x}"
    if [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$sw" ] && [ $((fy + fh)) -le "$sh" ]
    then
      echo "ok   $run: frame ${fw}x${fh} at $fx,$fy"
    else
      echo "FAIL $run: frame ${fw}x${fh} at $fx,$fy outside ${size}"; failures=$((failures + 1))
    fi
  fi
  kill "$app" "$wm" "$xvfb" 2> /dev/null
  wait 2> /dev/null
  rm -f "$work/display"
done
exit $((failures > 0))
