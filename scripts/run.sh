#!/usr/bin/env bash
# Sets up, builds and starts the panel. Without BRELIN_I2C_DEVICE it talks to a USB-I2C board when
# one is plugged in, and to the simulated camera otherwise. Arguments go to the program
# (scripts/run.sh --trace bus.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELIN_BUILD_TESTS=OFF > /dev/null
cmake --build build -j"$(nproc)" --target brelin-controller

# The bus the program itself takes for auto: the first i2c-dev bus, in numeric order, whose device
# sits on USB.
usb_bus() {
  local bus
  for bus in $(printf '%s\n' /sys/class/i2c-dev/i2c-* | sort -V); do
    [ -e "$bus/device" ] || continue
    if readlink -f "$bus/device" | grep -Eq '/usb[0-9]+(/|$)'; then
      echo "/dev/${bus##*/}$(sed -n '1s/.*/ (&)/p' "$bus/name" 2> /dev/null)"
      return
    fi
  done
}

if [ -z "${BRELIN_I2C_DEVICE+set}" ]; then
  choose="choose with BRELIN_I2C_DEVICE=/dev/i2c-N, =sim or =auto"
  board="$(usb_bus)"
  if [ -n "$board" ]; then
    echo "run.sh: talking to the USB-I2C board $board; $choose"
    export BRELIN_I2C_DEVICE=auto
  else
    echo "run.sh: no USB-I2C board found, talking to the simulated camera; $choose"
    export BRELIN_I2C_DEVICE=sim
  fi
fi
exec build/panel/brelin-controller "$@"
