#!/usr/bin/env bash
# Installs on Debian 12 what is missing for one job (qemu-system-x86, busybox-static, cpio and
# xz-utils are for the linux_stack test's virtual machines; dbus-daemon, at-spi2-core and
# python3-pyatspi for the screen-reader test; weston and qt6-wayland for the Wayland window test):
#   scripts/setup.sh build   building and starting the panel (what scripts/run.sh needs)
#   scripts/setup.sh test    that, and what the tests, sanitizers, fuzzers and package checks need
# The distribution's default clang is taken, whatever LLVM release that is.
set -euo pipefail

build_packages=(build-essential cmake qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
                libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libv4l-dev libfontconfig-dev
                pkg-config libusb-1.0-0-dev)
test_packages=(libgtest-dev libgmock-dev clang libclang-rt-dev clang-format valgrind
               xvfb xauth imagemagick openbox x11-utils lintian appstream git
               qemu-system-x86 busybox-static cpio xz-utils libjpeg62-turbo-dev
               dbus-daemon at-spi2-core python3-pyatspi weston qt6-wayland)

case "${1:-test}" in
  build) packages=("${build_packages[@]}") ;;
  test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 build|test" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -gt 0 ] || exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "$0: missing ${missing[*]}; run as root or install sudo" >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
