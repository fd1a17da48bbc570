#!/usr/bin/env bash
# Boots Debian 12's kernel in qemu with vivid set up as an analog video grabber and runs the
# capture layer's checks against it (capture_probe.cpp). Exits 0 when every check passed, 1 when
# one failed, 77 (skip) only when the kernel package cannot be downloaded.
#
#   run_capture_vm.sh KERNEL_WORK_DIR WORK_DIR CAPTURE_PROBE
#
# KERNEL_WORK_DIR is linux_stack_vm's work directory: its kernel/ is shared (downloaded once).
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 KERNEL_WORK_DIR WORK_DIR CAPTURE_PROBE" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1" "$2"
kernel_work=$(cd "$1" && pwd)
work=$(cd "$2" && pwd)
probe=$3

for tool in qemu-system-x86_64 busybox cpio gzip dpkg-deb apt-get apt-cache; do
  if ! command -v "$tool" > /dev/null; then
    echo "linux_stack: $tool is missing: run scripts/setup.sh" >&2
    exit 1
  fi
done

# shellcheck source=kernel_package.sh
. "$here/kernel_package.sh"
status=0
fetch_kernel "$kernel_work/kernel" || status=$?
[ "$status" -eq 0 ] || exit "$status"

root=$work/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,etc,proc,sys,dev,tmp}
cp "$(command -v busybox)" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$probe" "$root/bin/capture_probe"
cp "$here/capture_init.sh" "$root/init"
chmod 0755 "$root/init"
# One grabber-like device: S-Video (input 0), TV tuner (1) and webcam (2) inputs, capture only.
add_module "$root" vivid "n_devs=1 node_types=0x1 num_inputs=3 input_types=0x06"
(cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) | gzip -1 > "$work/initramfs.gz"

console=$work/console.log
rm -f "$console"
started=$(date +%s)
status=0
timeout 240 qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -no-reboot -display none \
  -serial "file:$console" -kernel "$vmlinuz" -initrd "$work/initramfs.gz" \
  -append "console=ttyS0 panic=-1 quiet loglevel=3" < /dev/null || status=$?
echo "linux_stack: the capture machine ran $(($(date +%s) - started)) s"
[ "$status" -eq 0 ] || echo "linux_stack: qemu ended with $status (124: no power-off in time)"
grep -E '^(CHECK|MEASURE|linux_stack:|CAPTURE)' "$console" || true
if [ "$status" -ne 0 ] || ! grep -q '^CAPTURE DONE failures=0' "$console" ||
  grep -q '^CHECK .* FAIL' "$console"; then
  echo "==== the machine's console"
  cat "$console"
  exit 1
fi
exit 0
