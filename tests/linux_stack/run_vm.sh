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

# The package of a kernel series: 6.1 is what linux-image-amd64 depends on; a newer series is its
# newest linux-image-SERIES.*+deb12-amd64 (signed or not) that apt knows.
kernel_package() {
  if [ "$1" = 6.1 ]; then
    apt-cache depends linux-image-amd64 2> /dev/null |
      awk '$1 == "Depends:" && $2 ~ /^linux-image-6\.1\./ { print $2; exit }'
    return
  fi
  local series=${1//./\\.}
  apt-cache pkgnames "linux-image-$1." 2> /dev/null |
    grep -E "^linux-image-$series\.[0-9]+\+deb12-amd64(-unsigned)?\$" |
    sed 's/-unsigned$//' | sort -V | tail -n 1 |
    while read -r name; do
      if apt-cache show "$name" > /dev/null 2>&1; then echo "$name"; else echo "$name-unsigned"; fi
    done
}

# One machine: boot_kernel SERIES; its files under $work/SERIES. Exits 0, 1 or 77 as the script.
boot_kernel() {
series=$1
dir=$work/$series
mkdir -p "$dir"
# --- the kernel: Debian's package, unpacked without installing it
kernel=$dir/kernel
if [ ! -f "$kernel/unpacked" ]; then
  package=$(kernel_package "$series")
  if [ -z "$package" ]; then
    echo "linux_stack: SKIP: apt knows no Debian 12 kernel $series (run apt-get update)"
    exit 77
  fi
  rm -rf "$kernel"
  mkdir -p "$kernel/download"
  if ! (cd "$kernel/download" && apt-get download -q "$package" > download.log 2>&1); then
    cat "$kernel/download/download.log"
    echo "linux_stack: SKIP: cannot download $package"
    exit 77
  fi
  dpkg-deb -x "$kernel"/download/*.deb "$kernel/root"
  rm -f "$kernel"/download/*.deb
  echo "$package" > "$kernel/unpacked"
fi
vmlinuz=$(ls "$kernel"/root/boot/vmlinuz-* | head -n 1)
modules=$(ls -d "$kernel"/root/lib/modules/* | head -n 1)

# --- the initramfs: busybox, our two programs, the modules in load order, the init script
root=$dir/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,modules,etc,proc,sys,dev,tmp}
cp "$(command -v busybox)" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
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
cp "$here/vm_init.sh" "$root/init"
chmod 0755 "$root/init"
printf 'root:x:0:0:root:/:/bin/sh\ncamuser:x:1000:1000:camera user:/tmp:/bin/sh\n' \
  > "$root/etc/passwd"
printf 'root:x:0:\ncamuser:x:1000:\ni2c:x:990:\n' > "$root/etc/group"

module_file() {
  local found
  # A module's name may be spelt with - or _ where its file has the other.
  local dashed=${1//_/-} underscored=${1//-/_}
  found=$(find "$modules" \( -name "$dashed.ko" -o -name "$dashed.ko.xz" -o -name "$underscored.ko" \
    -o -name "$underscored.ko.xz" \) | head -n 1)
  if [ -z "$found" ]; then
    echo "linux_stack: the kernel package has no module $1" >&2
    exit 1
  fi
  echo "$found"
}
# The module as busybox's insmod takes it: uncompressed (Debian's newer kernels ship .ko.xz).
module_copy() {
  local file
  file=$(module_file "$1")
  case "$file" in
    *.xz) xz -dc "$file" > "$2" ;;
    *) cp "$file" "$2" ;;
  esac
}
# A module's own record of what it needs, from its .modinfo section.
module_depends() {
  tr '\0' '\n' < "$1" | sed -n 's/^depends=//p' | head -n 1 | tr ',' ' '
}
declare -A loaded=()
load_order=()
add_module() {
  local name=$1 arguments=$2 dependency copy=$root/modules/$1.ko
  [ -n "${loaded[$name]:-}" ] && return
  loaded[$name]=1
  module_copy "$name" "$copy"
  for dependency in $(module_depends "$copy"); do add_module "$dependency" ""; done
  load_order+=("$name $arguments")
}
for entry in "${wanted[@]}"; do
  read -r name arguments <<< "$entry"
  add_module "$name" "${arguments:-}"
done
printf '%s\n' "${load_order[@]}" > "$root/modules/load.list"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) | gzip -1 > "$dir/initramfs.gz"

append="console=ttyS0 panic=-1 quiet loglevel=3 linux_stack.boards=$boards"
# BRELIN_LINUX_STACK_VERBOSE=1: the console also shows every file the checks left.
[ "${BRELIN_LINUX_STACK_VERBOSE:-0}" = 1 ] && append+=" linux_stack.verbose"

# --- boot (about 40 s a board; the limit leaves room for a host busy with other builds). TCG: a
# KVM guest on these machines never printed a line. One CPU: the board runs at a real-time
# priority so that it reads each request before the driver can send the next one, which holds
# only while both share that CPU (see gadget/board_gadget.cpp).
console=$dir/console.log
rm -f "$console"
started=$(date +%s)
status=0
timeout 900 qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -no-reboot -display none \
  -serial "file:$console" -kernel "$vmlinuz" -initrd "$dir/initramfs.gz" \
  -append "$append" < /dev/null || status=$?
echo "linux_stack: the $series machine ran $(($(date +%s) - started)) s"
if [ "$status" -ne 0 ]; then
  echo "linux_stack: qemu ended with $status (124: the machine did not power off in time)"
fi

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
