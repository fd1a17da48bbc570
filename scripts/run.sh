#!/usr/bin/env bash
# Sets up, builds and starts the panel; without BRELIN_I2C_DEVICE it talks to the simulated camera.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELIN_BUILD_TESTS=OFF > /dev/null
cmake --build build -j"$(nproc)" --target brelin-controller
export BRELIN_I2C_DEVICE="${BRELIN_I2C_DEVICE:-sim}"
exec build/panel/brelin-controller
