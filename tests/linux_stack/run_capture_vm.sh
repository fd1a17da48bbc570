#!/usr/bin/env bash
# Boots Debian 12's kernel in qemu with vivid set up as an analog video grabber and runs the
# capture layer's checks against it (capture_probe.cpp). Exits 0 when every check passed, 1 when
# one failed, 77 (skip) only when the kernel package cannot be downloaded.
#
#   run_capture_vm.sh KERNEL_WORK_DIR WORK_DIR CAPTURE_PROBE
#
# KERNEL_WORK_DIR is linux_stack_vm's work directory: its 6.1/kernel/ is shared (downloaded once).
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

for tool in qemu-system-x86_64 busybox cpio gzip xz dpkg-deb apt-get apt-cache; do
  if ! command -v "$tool" > /dev/null; then
    echo "linux_stack: $tool is missing: run scripts/setup.sh" >&2
    exit 1
  fi
done

# shellcheck source=test_machine.sh
. "$here/test_machine.sh"
status=0
fetch_kernel "$kernel_work/6.1/kernel" 6.1 || status=$?
[ "$status" -eq 0 ] || exit "$status"

root=$work/initramfs
new_initramfs "$root" "$here/capture_init.sh"
cp "$probe" "$root/bin/capture_probe"
# One grabber-like device: S-Video (input 0), TV tuner (1) and webcam (2) inputs, capture only.
add_module "$root" vivid "n_devs=1 node_types=0x1 num_inputs=3 input_types=0x06"
pack_initramfs "$root" "$work/initramfs.gz"

console=$work/console.log
status=0
run_machine capture 240 "$work/initramfs.gz" "$console" "console=ttyS0 panic=-1 quiet loglevel=3" ||
  status=$?
grep -E '^(CHECK|MEASURE|linux_stack:|CAPTURE)' "$console" || true
if [ "$status" -ne 0 ] || ! grep -q '^CAPTURE DONE failures=0' "$console" ||
  grep -q '^CHECK .* FAIL' "$console"; then
  echo "==== the machine's console"
  cat "$console"
  exit 1
fi
exit 0
