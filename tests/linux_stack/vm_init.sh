#!/bin/sh
# First process of the test machine: loads the USB and I2C stack, plugs in each emulated board in
# turn and runs the checks on it. Every check prints "CHECK BOARD/NAME PASS", "... FAIL: why" or
# "... SKIP: why" on the console; "LINUX_STACK DONE" ends the run.
export PATH=/bin
/bin/busybox mount -t proc proc /proc
/bin/busybox --install -s /bin
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
# The initramfs has no device nodes of its own; the console comes with devtmpfs.
exec 0</dev/console 1>/dev/console 2>&1
mount -t tmpfs tmpfs /tmp
chmod 1777 /tmp

driver=/bin/link_driver
ctl=/bin/brelin-ctl
wire=/tmp/wire.log
# The camera behind the board, and the same one for BRELIN_I2C_DEVICE=sim: not at the default
# address, so that the search has candidates to pass over, and with a type and version of its own.
export BRELIN_SIM_ADDRESS=42
export BRELIN_SIM_REGISTERS=01=7e,ff=14,1b=90
# Register fe, in no other check, times out when read: what the board cannot tell as a NACK.
export BRELIN_SIM_FAULTS=receive:fe=4
camera=42

say() { echo "linux_stack: $*"; }
failures=0
# Checks of a board are named BOARD/CHECK.
pass() { echo "CHECK ${board:+$board/}$1 PASS"; }
fail() {
  echo "CHECK ${board:+$board/}$1 FAIL: $2"
  failures=$((failures + 1))
}
skip() { echo "CHECK ${board:+$board/}$1 SKIP: $2"; }
show() {
  echo "---- $1"
  cat "$1"
  echo "----"
}

# Polls a shell condition for up to 30 s (or the seconds given): the machine's clock is the
# host's, and a busy host can leave the machine without a CPU for seconds while the board
# enumerates.
wait_until() {
  tries=0
  limit=$((${2:-30} * 50))
  while ! eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -gt "$limit" ] && return 1
    usleep 20000
  done
}
# Hundredths of a second since boot, and such a number as seconds.
now() { cut -d ' ' -f 1 /proc/uptime | tr -d .; }
seconds() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }

# The i2c-dev bus whose device sits on USB (the board), by what sysfs says.
usb_bus() {
  for dir in /sys/class/i2c-dev/i2c-*; do
    [ -e "$dir" ] || continue
    case "$(readlink -f "$dir/device")" in
      */usb[0-9]*) echo "${dir##*/}"; return 0 ;;
    esac
  done
  return 1
}
# The kernel driver that made the bus: the one bound to the adapter's parent device (the USB
# interface for i2c-tiny-usb, the HID device for the HID boards).
bus_driver() { basename "$(readlink -f "/sys/class/i2c-dev/$1/device/../driver")"; }
# The CH341A has no kernel driver: the link finds it under /sys/bus/usb/devices and opens its
# usbfs node. Its name there (the port, 1-1), and the node.
ch341_port() {
  for dir in /sys/bus/usb/devices/*; do
    [ "$(cat "$dir/idVendor" 2> /dev/null)" = 1a86 ] &&
      [ "$(cat "$dir/idProduct" 2> /dev/null)" = 5512 ] && { echo "${dir##*/}"; return 0; }
  done
  return 1
}
ch341_node() {
  port=$(ch341_port) || return 1
  printf '/dev/bus/usb/%03d/%03d\n' "$(cat "/sys/bus/usb/devices/$port/busnum")" \
    "$(cat "/sys/bus/usb/devices/$port/devnum")"
}
# What the checks need of a board, by the way the link reaches it (board_access): an i2c-dev bus
# its kernel driver makes, or the board's usbfs node.
board_present() {
  if [ "$board_access" = usbfs ]; then ch341_port > /dev/null; else usb_bus > /dev/null; fi
}
board_node() {
  if [ "$board_access" = usbfs ]; then ch341_node; else echo "/dev/$(usb_bus)"; fi
}
# The board as the link describes it.
board_name() {
  if [ "$board_access" = usbfs ]; then
    echo "CH341A at $(ch341_port) ($(ch341_node))"
  else
    echo "/dev/$(usb_bus) ($(cat "/sys/class/i2c-dev/$(usb_bus)/name"))"
  fi
}
# Ready once the node is there and the board's driver has finished its probe (the driver link
# appears when the probe returned).
# The driver link appears when the probe starts; a board whose driver goes on after adding the
# bus names what its probe adds last (probe_done, a pattern under the adapter's parent device).
board_ready() {
  if [ "$board_access" = usbfs ]; then
    node=$(ch341_node) && [ -c "$node" ]
    return
  fi
  bus=$(usb_bus) && [ -c "/dev/$bus" ] && [ "$(bus_driver "$bus")" = "$board_driver" ] || return 1
  [ -z "$probe_done" ] && return 0
  for done in "/sys/class/i2c-dev/$bus/device/../"$probe_done; do [ -e "$done" ] && return 0; done
  return 1
}
board_up() { wait_until board_ready "$ready_seconds"; }

# What the camera must have received for a bus trace: one wire line per request, data byte and
# receive that reached the bus (status 0 acknowledged, 14 not), 7-bit addresses as on the wire.
trace_to_wire() {
  awk '
    function value(text,   i, v) {
      v = 0
      for (i = 1; i <= length(text); i++) v = v * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      return v
    }
    function wire(address) { return sprintf("%02x", int(value(address) / 2)) }
    function outcome(status) { return status == "0" ? "ack" : "nak" }
    $1 == "sendsub" && ($7 == "0" || $7 == "14") { print "write " wire($2) " " $4 " " $5 " -> " outcome($7) }
    $1 == "send" && ($5 == "0" || $5 == "14") { print "write " wire($2) " " $3 " -> " outcome($5) }
    $1 == "receive" && $4 == "0" { print "read " wire($2) " -> ack " $5 }
    $1 == "receive" && $4 == "14" { print "read " wire($2) " -> nak" }
  ' "$1"
}

# Runs the driver on the board (discovery: BRELIN_I2C_DEVICE unset) and on the simulated camera
# with the same steps; NAME.usb.* and NAME.sim.* hold the traces, outputs and exit statuses, and
# NAME.wire what the board's camera received meanwhile.
run_both() { run_both_with "$driver" "$@"; }
run_both_with() {
  program=$1
  name=$2
  shift 2
  rm -f "/tmp/$name".*
  before=$(wc -l < "$wire")
  env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE="/tmp/$name.usb.trace" "$program" "$@" \
    > "/tmp/$name.usb.out" 2> "/tmp/$name.usb.err"
  echo $? > "/tmp/$name.usb.rc"
  tail -n +$((before + 1)) "$wire" > "/tmp/$name.wire"
  BRELIN_I2C_DEVICE=sim BRELIN_I2C_TRACE="/tmp/$name.sim.trace" "$program" "$@" \
    > "/tmp/$name.sim.out" 2> "/tmp/$name.sim.err"
  echo $? > "/tmp/$name.sim.rc"
}

# Both runs left the same trace, output and exit status, and the board's camera received exactly
# the bytes of the trace.
same_on_both() {
  name=$1
  # The kernel's errno after a failed call is the board's alone.
  grep -v '^errno ' "/tmp/$name.usb.trace" > "/tmp/$name.usb.calls"
  if ! cmp -s "/tmp/$name.sim.trace" "/tmp/$name.usb.calls"; then
    fail "$name" "the traces on the board and on sim differ"
    diff "/tmp/$name.sim.trace" "/tmp/$name.usb.calls" | head -n 40
    return 1
  fi
  if ! cmp -s "/tmp/$name.sim.out" "/tmp/$name.usb.out" ||
    ! cmp -s "/tmp/$name.sim.rc" "/tmp/$name.usb.rc"; then
    fail "$name" "the results on the board and on sim differ"
    diff "/tmp/$name.sim.out" "/tmp/$name.usb.out" | head -n 40
    show "/tmp/$name.usb.err"
    return 1
  fi
  trace_to_wire "/tmp/$name.usb.trace" > "/tmp/$name.expected.wire"
  if ! cmp -s "/tmp/$name.expected.wire" "/tmp/$name.wire"; then
    fail "$name" "the camera did not receive the bytes of the trace"
    diff "/tmp/$name.expected.wire" "/tmp/$name.wire" | head -n 40
    return 1
  fi
  return 0
}

check_discovery() {
  stub=""
  for dir in /sys/class/i2c-dev/i2c-*; do
    [ "$(cat "$dir/name")" = "SMBus stub driver" ] && stub=${dir##*/}
  done
  if [ "$board_access" = usbfs ]; then
    # No i2c-dev bus on USB: auto passes over i2c-stub to the CH341A; ch341:PORT names it, a port
    # with no CH341A names nothing.
    if [ -z "$stub" ] || usb_bus > /dev/null; then
      fail discovery "expected the i2c-stub bus alone under i2c-dev, found '$stub' and '$(usb_bus)'"
      return
    fi
    port=$(ch341_port)
    named=$(BRELIN_I2C_DEVICE="ch341:$port" "$driver" describe "address:$camera" read:0 2>&1)
    nothing=$(BRELIN_I2C_DEVICE=ch341:9-9 BRELIN_I2C_TRACE=/tmp/discovery.none.trace "$driver" \
      "address:$camera" read:0 2>&1)
    if [ "$named" = "${named#"adapter $(board_name)"}" ] ||
      ! echo "$named" | grep -q '^step read:0 -> 0$' ||
      ! grep -q -- '-> 22$' /tmp/discovery.none.trace ||
      ! echo "$nothing" | grep -q "no CH341A on port or with serial 9-9 (CH341A found at $port)"; then
      fail discovery "ch341:$port did not read, or ch341:9-9 did not fail with 22 and a hint"
      echo "$named"
      echo "$nothing"
      return
    fi
  else
    usb=$(usb_bus)
    if [ -z "$stub" ] || [ -z "$usb" ]; then
      fail discovery "expected the i2c-stub bus and the board's bus, found '$stub' and '$usb'"
      return
    fi
    if [ "${stub#i2c-}" -gt "${usb#i2c-}" ]; then
      fail discovery "$stub comes after $usb, so discovery is not put to the test"
      return
    fi
  fi
  out=$(env -u BRELIN_I2C_DEVICE "$driver" describe "address:$camera" read:0 2>&1)
  expected="adapter $(board_name)"
  case "$out" in
    "$expected"*"step read:0 -> 0"*) pass discovery ;;
    *) fail discovery "expected '$expected' and a working read, got: $out" ;;
  esac
}

# A full read, a hex field's write, the console's first-byte rule, save and the search: the
# camera starts from its power-on values on both sides, so this runs before any other write.
check_trace_equal() {
  run_both trace_equal "address:$camera" readall write:8=a5 write:15=2c read:8 raw:31:1b raw:32:1b \
    save address:70 search
  same_on_both trace_equal || return
  if [ "$(grep -c '^receive' /tmp/trace_equal.usb.trace)" -lt 60 ] ||
    ! grep -q '^slot 8 = a5$' /tmp/trace_equal.usb.out ||
    ! grep -q "^found $camera\$" /tmp/trace_equal.usb.out ||
    ! grep -q '^write 21 30 f0 -> ack$' /tmp/trace_equal.wire; then
    fail trace_equal "the run did not read, write, save and search as asked"
    show /tmp/trace_equal.usb.out
    return
  fi
  pass trace_equal
}

check_nack() {
  run_both nack address:70 read:0 readall
  same_on_both nack || return
  if ! grep -q '^sendsub 70 1 30 01 -> 14$' /tmp/nack.usb.trace ||
    { [ -n "$nack_errno" ] && ! grep -q "^errno $nack_errno from $board_driver\$" /tmp/nack.usb.trace; } ||
    ! grep -q '^message error: USB_I2C_NACK$' /tmp/nack.usb.out ||
    ! grep -q '^message Is board connected to camera (on?)$' /tmp/nack.usb.out ||
    ! grep -q '^message Camera settings not correctly read, default values displayed$' \
      /tmp/nack.usb.out ||
    [ "$(cat /tmp/nack.usb.rc)" != 1 ]; then
    fail nack "no NACK status, its messages and the driver's $nack_errno in the trace"
    show /tmp/nack.usb.out
    return
  fi
  pass nack
}

# The message boxes of a status, as the driver prints them.
messages_of() {
  case "$1" in
    1) printf '%s\n' 'message  error: no (correct)connection PC to USB-I2C board' \
      'message  Check if board is connected to PC and/or verify driver' ;;
    4) printf '%s\n' 'message TIMEOUT, no response; break' ;;
    14) printf '%s\n' 'message error: USB_I2C_NACK' 'message Is board connected to camera (on?)' ;;
  esac
}

# A bus timeout: the camera holds the clock when register fe is read. What the driver makes of it
# is the board's fault_status with its messages (on sim the same read times out), and the next
# read works.
check_board_fault() {
  rm -f /tmp/fault.*
  env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/fault.trace "$driver" "address:$camera" raw:30:fe \
    read:0 > /tmp/fault.out 2>&1
  messages_of "$fault_status" > /tmp/fault.expected
  grep '^message' /tmp/fault.out > /tmp/fault.messages
  if ! grep -q "^receive 43 -> $fault_status " /tmp/fault.trace ||
    ! cmp -s /tmp/fault.expected /tmp/fault.messages ||
    ! grep -q '^step read:0 -> 0$' /tmp/fault.out ||
    ! tail -n 3 "$wire" | grep -q '^read 21 -> fail 4$'; then
    fail board_fault "expected status $fault_status with its messages, and a read after it"
    show /tmp/fault.out
    show /tmp/fault.trace
    tail -n 5 "$wire"
    return
  fi
  pass board_fault
}

# A full read of the camera on the board and on sim: the difference per register is what the
# board and its driver add (the protocol's pauses are the same on both).
check_read_time() {
  start=$(now)
  env -u BRELIN_I2C_DEVICE "$driver" "address:$camera" readall > /tmp/read_time.usb.out 2>&1
  usb=$(($(now) - start))
  start=$(now)
  BRELIN_I2C_DEVICE=sim "$driver" "address:$camera" readall > /tmp/read_time.sim.out 2>&1
  sim=$(($(now) - start))
  registers=$(env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/read_time.trace "$driver" \
    "address:$camera" readall > /dev/null 2>&1; grep -c '^receive' /tmp/read_time.trace)
  if ! grep -q '^step readall -> 0$' /tmp/read_time.usb.out || [ "$registers" -lt 1 ]; then
    fail read_time "the full read failed"
    show /tmp/read_time.usb.out
    return
  fi
  say "$board: full read of $registers registers $(seconds "$usb") s, on sim $(seconds "$sim") s: $(((usb - sim) * 10 / registers)) ms more per register"
  pass read_time
}

# The board is unplugged between two reads of one run and plugged in again before a third; a
# second run started while it is away finds no board at all.
check_unplug() {
  rm -f /tmp/unplug.*
  (
    wait_until '[ -e /tmp/unplug.1 ]'
    kill -USR1 "$gadget"
    wait_until '! board_present'
    env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/unplug.away.trace "$driver" \
      "address:$camera" read:0 > /tmp/unplug.away.out 2> /tmp/unplug.away.err
    touch /tmp/unplug.2
    wait_until '[ -e /tmp/unplug.3 ]'
    kill -USR2 "$gadget"
    board_up
    say "$board: back after the replug at $(seconds "$(now)") s"
    touch /tmp/unplug.4
  ) &
  helper=$!
  env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/unplug.trace "$driver" "address:$camera" \
    read:0 signal:/tmp/unplug.1 wait:/tmp/unplug.2 read:0 signal:/tmp/unplug.3 \
    wait:/tmp/unplug.4 read:0 > /tmp/unplug.out 2> /tmp/unplug.err
  wait "$helper"
  results=$(grep '^step read' /tmp/unplug.out | tr '\n' ' ')
  if [ "$results" != "step read:0 -> 0 step read:0 -> 1 step read:0 -> 0 " ] ||
    ! grep -q '^message error USB_DEVICE_NOT_FOUND$' /tmp/unplug.out ||
    ! grep -q -- '-> 22$' /tmp/unplug.trace; then
    fail unplug "expected a read, the vanished adapter's status 22, and a read again"
    show /tmp/gadget.err
    dmesg | tail -n 20
    show /tmp/unplug.out
    show /tmp/unplug.err
    show /tmp/unplug.trace
    return
  fi
  if ! grep -q '^message error USB_DEVICE_NOT_FOUND$' /tmp/unplug.away.out ||
    ! grep -q 'no USB-I2C adapter found' /tmp/unplug.away.err; then
    fail unplug "a run without the board did not say that no adapter was found"
    show /tmp/unplug.away.out
    show /tmp/unplug.away.err
    return
  fi
  pass unplug
}

# The node belongs to root alone, as without the package's udev rule: a user gets status 7 and
# the hint to join the group i2c; once the node is the group's and the user is in it, it works.
check_permissions() {
  node=$(board_node)
  as_user() {
    su -p -s /bin/sh camuser -c \
      "env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/perm.trace $driver address:$camera read:0"
  }
  rm -f /tmp/perm.*
  chown root:root "$node"
  chmod 0600 "$node"
  as_user > /tmp/perm.out 2> /tmp/perm.err
  # The hint names the board sysfs found: its USB product (when it has one), IDs and driver; a
  # CH341A by its port.
  if [ "$board_access" = usbfs ]; then
    board_named="CH341A at $(ch341_port)"
  else
    usb_device=$(readlink -f "/sys/class/i2c-dev/$(usb_bus)/device/..")
    while [ ! -e "$usb_device/idVendor" ] && [ "$usb_device" != / ]; do
      usb_device=${usb_device%/*}
    done
    board_named="USB $(cat "$usb_device/idVendor"):$(cat "$usb_device/idProduct"), driver $board_driver"
    [ -e "$usb_device/product" ] && board_named="$(cat "$usb_device/product"), $board_named"
  fi
  if ! grep -q -- '-> 7$' /tmp/perm.trace || ! grep -q '^message init error$' /tmp/perm.out ||
    ! grep -q 'add yourself to the i2c group' /tmp/perm.err ||
    ! grep -qF "cannot open $node ($board_named): Permission denied" /tmp/perm.err; then
    fail permissions "expected status 7 and the group hint naming the board ($board_named)"
    show /tmp/perm.out
    show /tmp/perm.err
    show /tmp/perm.trace
    return
  fi
  chgrp i2c "$node"
  chmod 0660 "$node"
  sed -i 's/^i2c:x:990:$/i2c:x:990:camuser/' /etc/group
  as_user > /tmp/perm.member.out 2>&1
  sed -i 's/^i2c:x:990:camuser$/i2c:x:990:/' /etc/group
  chown root:root "$node"
  chmod 0600 "$node"
  if ! grep -q '^step read:0 -> 0$' /tmp/perm.member.out; then
    fail permissions "a member of the group i2c could not read"
    show /tmp/perm.member.out
    return
  fi
  pass permissions
}

# brelin-ctl as a user runs it, with no device named: each command reads and writes the same on
# the board as on sim (where the bus's name is all that differs), and a profile exported from the
# board puts a changed setting back. Every sim run starts from the camera's power-on values, so
# the board's camera is reset to them first.
check_ctl() {
  bus_name=$(board_name)
  ctl_on_board() { env -u BRELIN_I2C_DEVICE "$ctl" -a "$camera" "$@"; }
  if ! ctl_on_board reset --yes > /tmp/ctl.reset.out 2>&1; then
    fail ctl "brelin-ctl reset failed on the board"
    show /tmp/ctl.reset.out
    return
  fi
  for run in "info:info" "export:export" "set:set brightness=0x1a agc=fixed"; do
    name=ctl_${run%%:*}
    # shellcheck disable=SC2086 # the words of the command
    run_both_with "$ctl" "$name" -a "$camera" ${run#*:}
    sed -i "s|$bus_name|THE BUS|" "/tmp/$name.usb.out"
    sed -i "s|simulated camera|THE BUS|" "/tmp/$name.sim.out"
    same_on_both "$name" || return
    if [ "$(cat "/tmp/$name.usb.rc")" != 0 ]; then
      fail ctl "brelin-ctl ${run#*:} failed on both"
      show "/tmp/$name.usb.err"
      return
    fi
  done
  if ! grep -q '^brightness = 0x10 ' /tmp/ctl_export.usb.out ||
    ! grep -q '^agc = "auto" ' /tmp/ctl_export.usb.out; then
    fail ctl "the profile is not what the camera holds"
    show /tmp/ctl_export.usb.out
    return
  fi
  # The scan only reads, so what it reads at the camera depends on the register an earlier
  # command left selected there: on the board it finds the camera, reading each address once.
  before=$(wc -l < "$wire")
  ctl_on_board scan > /tmp/ctl_scan.out 2>&1
  scan=$?
  tail -n +$((before + 1)) "$wire" > /tmp/ctl_scan.wire
  if [ "$scan" != 0 ] || [ "$(cat /tmp/ctl_scan.out)" != "$camera" ] ||
    grep -q -v '^read ' /tmp/ctl_scan.wire ||
    [ "$(awk '{ print $2 }' /tmp/ctl_scan.wire | sort -u | wc -l)" != 127 ] ||
    [ "$(wc -l < /tmp/ctl_scan.wire)" != 127 ]; then
    fail ctl "the scan did not read each address once and find the camera alone"
    show /tmp/ctl_scan.out
    show /tmp/ctl_scan.wire
    return
  fi
  # The board's camera now differs from the profile in two settings; apply writes them back.
  sed 's|THE BUS|the board|' /tmp/ctl_export.usb.out > /tmp/ctl.toml
  ctl_on_board diff /tmp/ctl.toml > /tmp/ctl.diff1.out 2>&1
  diff1=$?
  ctl_on_board apply --no-backup /tmp/ctl.toml > /tmp/ctl.apply.out 2>&1
  apply=$?
  ctl_on_board diff /tmp/ctl.toml > /tmp/ctl.diff2.out 2>&1
  diff2=$?
  ctl_on_board get brightness agc > /tmp/ctl.get.out 2>&1
  if [ "$diff1" != 1 ] || ! grep -q '^brightness' /tmp/ctl.diff1.out ||
    ! grep -q '^agc ' /tmp/ctl.diff1.out || [ "$(grep -c . /tmp/ctl.diff1.out)" != 3 ] ||
    [ "$apply" != 0 ] || [ "$diff2" != 0 ] ||
    [ "$(cat /tmp/ctl.get.out)" != "$(printf 'brightness=0x10\nagc=auto')" ]; then
    fail ctl "diff, apply and diff again did not bring the profile back (exit $diff1 $apply $diff2)"
    for file in /tmp/ctl.diff1.out /tmp/ctl.apply.out /tmp/ctl.diff2.out /tmp/ctl.get.out; do
      show "$file"
    done
    return
  fi
  # Its failures as a script meets them: nobody at the address is told as on sim, with status 1.
  run_both_with "$ctl" ctl_nack -a 3a read 8b
  same_on_both ctl_nack || return
  if [ "$(cat /tmp/ctl_nack.usb.rc)" != 1 ] ||
    ! cmp -s /tmp/ctl_nack.sim.err /tmp/ctl_nack.usb.err ||
    ! grep -q '^brelin-ctl: error: USB_I2C_NACK$' /tmp/ctl_nack.usb.err ||
    ! grep -q '^brelin-ctl: read: register 8b was not read$' /tmp/ctl_nack.usb.err; then
    fail ctl "a read at an address nobody answers did not fail with the NACK messages"
    show /tmp/ctl_nack.usb.err
    show /tmp/ctl_nack.sim.err
    return
  fi
  # A user who may not open the bus gets status 7, the hint to join the group i2c, and exit 1.
  node=$(board_node)
  chown root:root "$node"
  chmod 0600 "$node"
  su -p -s /bin/sh camuser -c "env -u BRELIN_I2C_DEVICE $ctl -a $camera info" \
    > /tmp/ctl_perm.out 2> /tmp/ctl_perm.err
  perm=$?
  if [ "$perm" != 1 ] || ! grep -q '^brelin-ctl: init error$' /tmp/ctl_perm.err ||
    ! grep -q 'add yourself to the i2c group' /tmp/ctl_perm.err; then
    fail ctl "a user without access to the bus did not get status 7 and the group hint (exit $perm)"
    show /tmp/ctl_perm.err
    return
  fi
  pass ctl
}

# Two drivers write at once, each its own register again and again: with the bus lock every
# request on the wire is followed by its own data byte, and the two did run at the same time.
# Each driver makes its first access (a read) before the race, one after the other: the first
# access asks the bus what it can do, and i2c-tiny-usb sends that question to the board outside
# the i2c core's bus lock. On a real board the two control requests just queue; the emulated
# board loses one (see gadget/board_gadget.cpp), which is the emulation's limit, not the lock's.
check_bus_lock() {
  rm -f /tmp/lock.*
  rounds=30
  steps_a=""
  steps_b=""
  i=0
  while [ "$i" -lt "$rounds" ]; do
    steps_a="$steps_a write:8=a5"
    steps_b="$steps_b write:15=2c"
    i=$((i + 1))
  done
  # shellcheck disable=SC2086 # the steps are words
  env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/lock.a.trace "$driver" "address:$camera" \
    read:8 signal:/tmp/lock.a.ready wait:/tmp/lock.go $steps_a > /tmp/lock.a.out 2>&1 &
  first=$!
  # shellcheck disable=SC2086
  env -u BRELIN_I2C_DEVICE BRELIN_I2C_TRACE=/tmp/lock.b.trace "$driver" "address:$camera" \
    wait:/tmp/lock.a.ready read:15 signal:/tmp/lock.b.ready wait:/tmp/lock.go $steps_b \
    > /tmp/lock.b.out 2>&1 &
  second=$!
  wait_until '[ -e /tmp/lock.b.ready ]'
  before=$(wc -l < "$wire")
  touch /tmp/lock.go
  wait "$first"
  status_a=$?
  wait "$second"
  status_b=$?
  tail -n +$((before + 1)) "$wire" > /tmp/lock.wire
  # Pairs of lines: a request and the data byte for its register; count the pairs of each driver
  # and how often the wire went from one driver's pair to the other's.
  verdict=$(awk '
    NR % 2 == 1 { request = $0; next }
    {
      if (request == "write 21 30 1b -> ack" && $0 == "write 21 a5 -> ack") who = "a"
      else if (request == "write 21 30 7c -> ack" && $0 == "write 21 2c -> ack") who = "b"
      else { torn = NR - 1; exit }
      count[who]++
      if (last != "" && who != last) turns++
      last = who
    }
    END {
      if (torn) print "torn at line " torn
      else if (NR % 2) print "torn at the end"
      else print count["a"] + 0, count["b"] + 0, turns + 0
    }
  ' /tmp/lock.wire)
  set -- $verdict
  if [ "$status_a" != 0 ] || [ "$status_b" != 0 ] || [ "$1" != "$rounds" ] ||
    [ "$2" != "$rounds" ]; then
    fail bus_lock "the two drivers' requests and data bytes interleaved or failed ($verdict; exit $status_a $status_b)"
    head -n 20 /tmp/lock.wire
    show /tmp/lock.a.out
    show /tmp/lock.b.out
    return
  fi
  if [ "$3" -lt 2 ]; then
    fail bus_lock "the two drivers never took turns on the bus, so the lock was not put to the test"
    return
  fi
  pass bus_lock
}

# The camera's three transfers on an SMBus-only bus, i2c-stub with a chip at 7-bit 38 (the camera's
# default address 70). i2c-stub keeps 256 byte registers and a pointer: write-byte-data sets the
# register named by its command and points after it, send-byte sets the pointer, receive-byte reads
# at the pointer and moves it on. So each step of ours leaves a value we can tell with i2cget.
check_smbus_stub() {
  stub=""
  for dir in /sys/class/i2c-dev/i2c-*; do
    [ "$(cat "$dir/name")" = "SMBus stub driver" ] && stub=${dir##*/}
  done
  number=${stub#i2c-}
  rm -f /tmp/smbus.*
  on_stub() {
    BRELIN_I2C_DEVICE=/dev/$stub BRELIN_I2C_TRACE=/tmp/smbus.trace "$driver" address:70 "$@" \
      >> /tmp/smbus.out 2>&1
  }
  # Values where our transfers will leave the pointer.
  i2cset -y "$number" 0x38 0xa5 0x5a && i2cset -y "$number" 0x38 0x31 0x77 &&
    i2cset -y "$number" 0x38 0x32 0x66 && i2cset -y "$number" 0x38 0x33 0x44 ||
    { fail smbus_stub "i2cset on $stub failed"; return; }
  # Slot 8 is register 1b: the request {30, 1b} is register 30 <- 1b, the data byte a5 points at a5.
  on_stub write:8=a5
  after_write=$(i2cget -y "$number" 0x38)
  # The read's request is the same write-byte-data, and the receive reads register 31 (77).
  on_stub read:8
  # The console's first byte 31: register 31 <- 1b, and the receive reads register 32 (66).
  on_stub raw:31:1b
  after_read=$(i2cget -y "$number" 0x38)
  nonzero=$(i2cdump -y "$number" 0x38 b | awk '
    /^[0-9a-f]0:/ {
      row = substr($1, 1, 1)
      for (i = 2; i <= 17; i++) if ($i != "00") printf "%s%x=%s ", row, i - 2, $i
    }')
  if [ "$after_write" != 0x5a ] || [ "$after_read" != 0x44 ] ||
    [ "$nonzero" != "30=1b 31=1b 32=66 33=44 a5=5a " ] ||
    ! grep -q '^step write:8=a5 -> 0$' /tmp/smbus.out ||
    ! grep -q '^slot 8 = 77$' /tmp/smbus.out || ! grep -q '^register 1b = 66$' /tmp/smbus.out ||
    ! grep -q '^sendsub 70 1 30 1b -> 0$' /tmp/smbus.trace ||
    ! grep -q '^send 70 a5 -> 0$' /tmp/smbus.trace ||
    ! grep -q '^receive 71 -> 0 77$' /tmp/smbus.trace; then
    fail smbus_stub "i2c-stub does not hold what the transfers leave (pointer $after_write, $after_read; registers $nonzero)"
    show /tmp/smbus.out
    show /tmp/smbus.trace
    i2cdump -y "$number" 0x38 b
    return
  fi
  pass smbus_stub
}

# What each board's driver makes of the camera's faults (see the README's board table):
#   board_driver    the kernel driver that binds to the board (its name in sysfs)
#   fault_status    the status of a receive the camera answers by holding the clock (a bus
#                   timeout), and the trace's errno
#   nack_errno      what the driver says of an address nobody acknowledges (the link makes it 14)
#   ready_seconds   how long its driver may take to probe
#   probe_done      what its driver's probe adds after the bus, if anything (see board_ready)
#   board_access    how the link reaches the board: i2c-dev (a bus of its kernel driver) or
#                   usbfs (the CH341A, which no kernel driver binds)
board_expectations() {
  ready_seconds=60
  probe_done=""
  board_access=i2c-dev
  case "$1" in
    tiny-usb)
      board_driver=i2c-tiny-usb
      nack_errno=ENXIO
      # The board stalls the status request: EIO, no correct connection.
      fault_status=1
      ;;
    cp2112)
      board_driver=cp2112
      nack_errno=ETIMEDOUT
      # The chip's "bus not free" error gives ETIMEDOUT, as a NACK does: the link cannot tell
      # them apart on this board, and the advice for a NACK fits both.
      fault_status=14
      ;;
    mcp2221)
      board_driver=mcp2221
      nack_errno=ENXIO
      # The chip's engine reports the bus timeout.
      fault_status=4
      # Debian 12's 6.1 driver drops the chip's replies while it probes and waits 4 s for each:
      # the bus appears after about 8 s, its GPIO lines about 16 s later, and a transfer before
      # that times out.
      ready_seconds=120
      probe_done="gpiochip*"
      ;;
    ft260)
      board_driver=ft260
      nack_errno=EIO
      # One error bit for every failure: EIO, which on this board is most likely a NACK.
      fault_status=14
      ;;
    ch341)
      board_access=usbfs
      board_driver=""
      # No kernel driver, no errno: the link reads the chip's acknowledge status bytes.
      nack_errno=""
      # A camera that holds the clock is nothing the chip's status bytes tell; the board halts its
      # IN endpoint, the link sees a stall: no correct connection.
      fault_status=1
      ;;
    *)
      fail board "no expectations for a board named $1"
      return 1
      ;;
  esac
}

say "kernel $(uname -r)"
while read -r module arguments; do
  insmod "/modules/$module.ko" $arguments || fail modules "insmod $module failed"
done < /modules/load.list
mkdir -p /dev/gadget
mount -t gadgetfs gadgetfs /dev/gadget || fail gadgetfs "cannot mount gadgetfs"
# linux_stack.boards=a,b on the kernel's command line: the boards, in turn (gadgetfs serves one
# device at a time).
boards=$(tr ' ' '\n' < /proc/cmdline | sed -n 's/^linux_stack.boards=//p' | tr ',' ' ')
[ -n "$boards" ] || boards=tiny-usb
for board in $boards; do
  board_expectations "$board" || continue
  began=$(now)
  : > "$wire"
  /bin/board_gadget "$board" /dev/gadget/dummy_udc "$wire" 2> "/tmp/gadget.err" &
  gadget=$!
  if board_up; then
    if [ "$board_access" = usbfs ]; then
      say "$board: $(board_name), ready after $((($(now) - began) / 100)) s"
    else
      say "$board on $(usb_bus): $(cat "/sys/class/i2c-dev/$(usb_bus)/name"), driver $(bus_driver "$(usb_bus)"), ready after $((($(now) - began) / 100)) s"
    fi
    check_discovery
    check_trace_equal
    check_nack
    check_board_fault
    check_unplug
    check_permissions
    check_ctl
    check_bus_lock
    check_read_time
  else
    fail board "the emulated board never became an I2C bus of $board_driver"
    ls -l /sys/class/i2c-dev/ /dev/gadget/ 2>&1
    show /tmp/gadget.err
    dmesg | tail -n 40
  fi
  kill -TERM "$gadget" 2> /dev/null
  wait "$gadget"
  wait_until '! board_present' || fail board "the board's bus stayed after the board was gone"
  # A message dropped on its way to the board makes any check's bytes wrong: say why, once.
  if grep -q '^lost' "$wire"; then
    fail board "gadgetfs dropped a message before the board read it ($(grep -c '^lost' "$wire") times)"
  fi
  say "$board took $((($(now) - began) / 100)) s"
  # Each board's files in a directory of their own, for a developer.
  mkdir -p "/tmp/runs/$board"
  for file in /tmp/*; do [ -f "$file" ] && mv "$file" "/tmp/runs/$board/"; done
  : > "$wire"
done
board=""
check_smbus_stub
# linux_stack.verbose on the kernel's command line: every file the checks left, for a developer.
if grep -q 'linux_stack.verbose' /proc/cmdline; then
  for file in /tmp/* /tmp/runs/*/*; do [ -f "$file" ] && show "$file"; done
fi
echo "LINUX_STACK DONE failures=$failures"
sync
poweroff -f
