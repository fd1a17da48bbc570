#!/bin/sh
# First process of the capture test machine: loads vivid and runs the capture layer's checks.
export PATH=/bin
/bin/busybox mount -t proc proc /proc
/bin/busybox --install -s /bin
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec 0</dev/console 1>/dev/console 2>&1
mount -t tmpfs tmpfs /tmp
failed=0
while read -r module arguments; do
  # shellcheck disable=SC2086
  insmod "/modules/$module.ko" $arguments || { echo "CHECK modules FAIL: insmod $module"; failed=1; }
done < /modules/load.list
tries=0
while [ ! -e /dev/video0 ] && [ "$tries" -lt 250 ]; do
  usleep 20000
  tries=$((tries + 1))
done
if [ -e /dev/video0 ]; then
  /bin/capture_probe || failed=1
else
  echo "CHECK vivid FAIL: no /dev/video0"
  dmesg | tail -n 30
  echo "CAPTURE DONE failures=1"
fi
sync
poweroff -f
