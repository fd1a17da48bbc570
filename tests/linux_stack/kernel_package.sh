# Sourced by the test machines' scripts: Debian's kernel package, downloaded once into a work
# directory and unpacked without installing it, and its modules copied into an initramfs in load
# order (each module's own dependencies first).
#
#   fetch_kernel DIR       sets vmlinuz and modules; returns 77 when the package cannot be had
#   add_module ROOT NAME [ARGUMENTS]   copies NAME.ko and what it needs to ROOT/modules and
#                          appends them to ROOT/modules/load.list

fetch_kernel() {
  local kernel=$1 package
  if [ ! -f "$kernel/unpacked" ]; then
    package=$(apt-cache depends linux-image-amd64 2> /dev/null |
      awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
    if [ -z "$package" ]; then
      echo "linux_stack: SKIP: apt-cache does not know linux-image-amd64 (run apt-get update)"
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

declare -A kernel_module_loaded=()
kernel_module_file() {
  local found
  found=$(find "$modules" -name "$1.ko" | head -n 1)
  if [ -z "$found" ]; then
    echo "linux_stack: the kernel package has no module $1" >&2
    exit 1
  fi
  echo "$found"
}
add_module() {
  local root=$1 name=$2 arguments=${3:-} dependency
  [ -n "${kernel_module_loaded[$name]:-}" ] && return
  for dependency in $(tr '\0' '\n' < "$(kernel_module_file "$name")" |
    sed -n 's/^depends=//p' | head -n 1 | tr ',' ' '); do
    add_module "$root" "$dependency"
  done
  kernel_module_loaded[$name]=1
  mkdir -p "$root/modules"
  cp "$(kernel_module_file "$name")" "$root/modules/$name.ko"
  echo "$name $arguments" >> "$root/modules/load.list"
}
