#!/usr/bin/env bash
# Boots Debian 12's kernels in qemu with the emulated USB-I2C boards and runs the camera link's
# checks against the kernel's real USB and I2C stack (see vm_init.sh): one machine per kernel,
# each running every board in turn, the machines side by side when the host has the cores.
# Exits 0 when every check passed, 1 when one failed, 77 (skip) when a kernel package cannot be
# had (the other kernel's machine still runs, and a failure there still fails).
#
# The kernels: Debian 12's own (what linux-image-amd64 depends on, 6.1) and the newer one Debian 12
# offers from its security suite (linux-image-6.12.*+deb12-amd64, in a fresh Debian 12's default
# sources). BRELIN_LINUX_STACK_KERNELS="6.1" picks some; BRELIN_LINUX_STACK_BOARDS="cp2112" some
# boards.
#
#   run_vm.sh WORK_DIR BOARD_GADGET LINK_DRIVER BRELIN_CTL
#
# WORK_DIR keeps the downloaded kernels between runs. The board gadget must be statically linked;
# the driver and brelin-ctl link libusb (Debian has no static libudev), so the libraries they need
# and the loader are copied into the machine at the paths ldd gives.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 WORK_DIR BOARD_GADGET LINK_DRIVER BRELIN_CTL" >&2
  exit 2
fi
work=$1
gadget=$2
driver=$3
ctl=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The modules the checks need, each with its load arguments; their dependencies are added.
# The boards' drivers are loaded before any board is plugged in, so that hid-generic never takes a
# board first.
wanted=(dummy_hcd gadgetfs i2c-dev "i2c-stub chip_addr=0x38" i2c-tiny-usb usbhid hid-cp2112
  hid-mcp2221 hid-ft260)
# The emulated boards the machine runs its checks on, in turn (board_gadget's names).
boards=${BRELIN_LINUX_STACK_BOARDS:-tiny-usb,cp2112,mcp2221,ft260,ch341}

for tool in qemu-system-x86_64 busybox cpio gzip xz dpkg-deb apt-get apt-cache; do
  if ! command -v "$tool" > /dev/null; then
    echo "linux_stack: $tool is missing: run scripts/setup.sh" >&2
    exit 1
  fi
done
for program in "$gadget" "$(command -v busybox)"; do
  if ! LC_ALL=C file -L "$program" 2> /dev/null | grep -q 'statically linked'; then
    # Without file(1) we cannot tell; the machine's console will show a program that fails.
    command -v file > /dev/null || break
    echo "linux_stack: $program is not statically linked" >&2
    exit 1
  fi
done

kernels=${BRELIN_LINUX_STACK_KERNELS:-6.1 6.12}

# shellcheck source=test_machine.sh
. "$here/test_machine.sh"

# One machine: boot_kernel SERIES; its files under $work/SERIES. Exits 0, 1 or 77 as the script.
boot_kernel() {
series=$1
dir=$work/$series
mkdir -p "$dir"
# --- the kernel: Debian's package, unpacked without installing it
status=0
fetch_kernel "$dir/kernel" "$series" || status=$?
[ "$status" -eq 0 ] || exit "$status"

# --- the initramfs: busybox, our two programs, the modules in load order, the init script
root=$dir/initramfs
new_initramfs "$root" "$here/vm_init.sh"
cp "$gadget" "$root/bin/board_gadget"
cp "$driver" "$root/bin/link_driver"
cp "$ctl" "$root/bin/brelin-ctl"
# Every shared library of the two (and the loader) where the loader looks for it.
for program in "$driver" "$ctl"; do
  for library in $(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    mkdir -p "$root$(dirname "$library")"
    cp -L "$library" "$root$library"
  done
done
printf 'root:x:0:0:root:/:/bin/sh\ncamuser:x:1000:1000:camera user:/tmp:/bin/sh\n' \
  > "$root/etc/passwd"
printf 'root:x:0:\ncamuser:x:1000:\ni2c:x:990:\n' > "$root/etc/group"

for entry in "${wanted[@]}"; do
  read -r name arguments <<< "$entry"
  add_module "$root" "$name" "${arguments:-}"
done
pack_initramfs "$root" "$dir/initramfs.gz"

append="console=ttyS0 panic=-1 quiet loglevel=3 linux_stack.boards=$boards"
# BRELIN_LINUX_STACK_VERBOSE=1: the console also shows every file the checks left.
[ "${BRELIN_LINUX_STACK_VERBOSE:-0}" = 1 ] && append+=" linux_stack.verbose"

# --- boot (about 40 s a board; the limit leaves room for a host busy with other builds). TCG: a
# KVM guest on these machines never printed a line. One CPU: the board runs at a real-time
# priority so that it reads each request before the driver can send the next one, which holds
# only while both share that CPU (see gadget/board_gadget.cpp).
console=$dir/console.log
status=0
run_machine "$series" 900 "$dir/initramfs.gz" "$console" "$append" || status=$?

if [ "${BRELIN_LINUX_STACK_VERBOSE:-0}" = 1 ]; then
  cat "$console"
else
  grep -E '^(CHECK|linux_stack:|LINUX_STACK)' "$console" || true
fi
if [ "$status" -ne 0 ] || ! grep -q '^LINUX_STACK DONE failures=0' "$console" ||
  grep -q '^CHECK .* FAIL' "$console"; then
  echo "==== the machine's console"
  cat "$console"
  exit 1
fi
exit 0
}

# Side by side when the host has a core for each machine, else one after the other. Each
# machine's report is printed whole once it is done, so the two do not interleave.
parallel=0
[ "$(nproc)" -ge 2 ] && parallel=1
declare -A pids=()
for series in $kernels; do
  if [ "$parallel" = 1 ]; then
    (boot_kernel "$series") > "$work/report-$series.log" 2>&1 &
    pids[$series]=$!
  else
    (boot_kernel "$series") > "$work/report-$series.log" 2>&1
    echo $? > "$work/status-$series"
  fi
done
result=0
skipped=0
for series in $kernels; do
  if [ "$parallel" = 1 ]; then
    status=0
    wait "${pids[$series]}" || status=$?
  else
    status=$(cat "$work/status-$series")
  fi
  echo "==== kernel $series"
  cat "$work/report-$series.log"
  case "$status" in
    0) ;;
    77) skipped=1 ;;
    *) result=1 ;;
  esac
done
if [ "$result" = 0 ] && [ "$skipped" = 1 ]; then exit 77; fi
exit "$result"
