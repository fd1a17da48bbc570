# Sourced by the test machines' scripts (run_vm.sh, run_capture_vm.sh): Debian 12's kernel package,
# downloaded once into a work directory and unpacked without installing it; an initramfs with
# busybox, an init script and the kernel's modules in load order (each module's own dependencies
# first); and one qemu machine booted on them.
#
#   kernel_package SERIES          the package of a kernel series (6.1: what linux-image-amd64
#                                  depends on; newer: its newest linux-image-SERIES.*+deb12-amd64)
#   fetch_kernel DIR SERIES        sets vmlinuz and modules; returns 77 when the package cannot be had
#   new_initramfs ROOT INIT        an initramfs tree with busybox, /bin/sh and INIT as /init
#   add_module ROOT NAME [ARGUMENTS]   copies NAME.ko and what it needs to ROOT/modules and
#                                  appends them to ROOT/modules/load.list
#   pack_initramfs ROOT FILE       the tree as a gzipped cpio archive
#   run_machine NAME SECONDS INITRAMFS CONSOLE APPEND
#                                  boots it with one CPU under TCG; returns qemu's status
#                                  (124: the machine did not power off in time)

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

fetch_kernel() {
  local kernel=$1 series=$2 package
  if [ ! -f "$kernel/unpacked" ]; then
    package=$(kernel_package "$series")
    if [ -z "$package" ]; then
      echo "linux_stack: SKIP: apt knows no Debian 12 kernel $series (run apt-get update)"
      return 77
    fi
    rm -rf "$kernel"
    mkdir -p "$kernel/download"
    if ! (cd "$kernel/download" && apt-get download -q "$package" > download.log 2>&1); then
      cat "$kernel/download/download.log"
      echo "linux_stack: SKIP: cannot download $package"
      return 77
    fi
    dpkg-deb -x "$kernel"/download/*.deb "$kernel/root"
    rm -f "$kernel"/download/*.deb
    echo "$package" > "$kernel/unpacked"
  fi
  vmlinuz=$(ls "$kernel"/root/boot/vmlinuz-* | head -n 1)
  modules=$(ls -d "$kernel"/root/lib/modules/* | head -n 1)
}

new_initramfs() {
  local root=$1
  rm -rf "$root"
  mkdir -p "$root"/{bin,modules,etc,proc,sys,dev,tmp}
  cp "$(command -v busybox)" "$root/bin/busybox"
  ln -s busybox "$root/bin/sh"
  cp "$2" "$root/init"
  chmod 0755 "$root/init"
}

kernel_module_file() {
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
kernel_module_copy() {
  local file
  file=$(kernel_module_file "$1")
  case "$file" in
    *.xz) xz -dc "$file" > "$2" ;;
    *) cp "$file" "$2" ;;
  esac
}
declare -A kernel_module_added=()
add_module() {
  local root=$1 name=$2 arguments=${3:-} dependency copy=$1/modules/$2.ko
  [ -n "${kernel_module_added[$name]:-}" ] && return
  kernel_module_added[$name]=1
  kernel_module_copy "$name" "$copy"
  # The module's own record of what it needs, from its .modinfo section.
  for dependency in $(tr '\0' '\n' < "$copy" | sed -n 's/^depends=//p' | head -n 1 | tr ',' ' '); do
    add_module "$root" "$dependency"
  done
  echo "$name $arguments" >> "$root/modules/load.list"
}

pack_initramfs() {
  (cd "$1" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) | gzip -1 > "$2"
}

run_machine() {
  local name=$1 seconds=$2 initramfs=$3 console=$4 append=$5 started status=0
  rm -f "$console"
  started=$(date +%s)
  timeout "$seconds" qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -no-reboot \
    -display none -serial "file:$console" -kernel "$vmlinuz" -initrd "$initramfs" \
    -append "$append" < /dev/null || status=$?
  echo "linux_stack: the $name machine ran $(($(date +%s) - started)) s"
  if [ "$status" -ne 0 ]; then
    echo "linux_stack: qemu ended with $status (124: the machine did not power off in time)"
  fi
  return "$status"
}
