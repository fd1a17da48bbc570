#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a user's machine.
#   check_package.sh install BUILD_DIR   the install tree, below a temporary DESTDIR
#   check_package.sh deb BUILD_DIR       the .deb that CPack builds (exit 77: no dpkg-deb here)
set -euo pipefail

mode="$1"
build="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Everything a user needs, and nothing else (no static library, header or test).
expected_files() {
  sort <<'LIST'
./usr/bin/brelin-controller
./usr/lib/modules-load.d/brelin-controller.conf
./usr/lib/udev/rules.d/60-brelin-controller-i2c.rules
./usr/share/applications/brelin-controller.desktop
./usr/share/icons/hicolor/16x16/apps/brelin-controller.png
./usr/share/icons/hicolor/32x32/apps/brelin-controller.png
./usr/share/icons/hicolor/48x48/apps/brelin-controller.png
LIST
}

png_size() {
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG's header chunk.
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# The contents of an unpacked tree below ROOT (/usr as prefix).
check_tree() {
  local root="$1"
  local list
  list="$(cd "$root" && find . \( -type f -o -type l \) | sort)"
  if [ "$list" != "$(expected_files)" ]; then
    fail "installed files differ from what a user needs:"
    diff <(expected_files) <(echo "$list") >&2 || true
  fi
  local exe="$root/usr/bin/brelin-controller"
  [ -x "$exe" ] || fail "the program is not executable"
  local desktop="$root/usr/share/applications/brelin-controller.desktop"
  if [ -f "$desktop" ]; then
    [ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "desktop entry lacks its group header"
    for line in "Type=Application" "Exec=brelin-controller" "Icon=brelin-controller" \
                "Terminal=false"; do
      grep -qx "$line" "$desktop" || fail "desktop entry lacks $line"
    done
    grep -q '^Name=.' "$desktop" || fail "desktop entry has no Name"
    grep -q '^Categories=.*;$' "$desktop" || fail "desktop entry has no Categories list"
  fi
  for size in 16 32 48; do
    local icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/brelin-controller.png"
    [ -f "$icon" ] && [ "$(png_size "$icon")" != "${size}x${size}" ] &&
      fail "icon in ${size}x${size} is $(png_size "$icon")"
  done
  local rule="$root/usr/lib/udev/rules.d/60-brelin-controller-i2c.rules"
  if [ -f "$rule" ]; then
    [ "$(grep -v '^#' "$rule" | grep -v '^$')" = \
      'KERNEL=="i2c-[0-9]*", SUBSYSTEM=="i2c-dev", GROUP="i2c", MODE="0660"' ] ||
      fail "udev rule is not the i2c group rule: $(cat "$rule")"
  fi
  local modules="$root/usr/lib/modules-load.d/brelin-controller.conf"
  if [ -f "$modules" ]; then
    [ "$(grep -v '^#' "$modules" | grep -v '^$')" = "i2c-dev" ] ||
      fail "modules-load entry does not load i2c-dev: $(cat "$modules")"
  fi
  return 0
}

case "$mode" in
  install)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" ||
      { cat "$work/install.log" >&2; fail "cmake --install failed"; }
    check_tree "$work/root"
    ;;
  deb)
    command -v dpkg-deb > /dev/null || { echo "no dpkg-deb: package not checked"; exit 77; }
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
      > "$work/cpack.log") || { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
    deb="$(ls "$work"/out/*.deb)"
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root"
    [ "$(dpkg-deb -f "$deb" Package)" = brelin-controller ] || fail "package name"
    maintainer="$(dpkg-deb -f "$deb" Maintainer)"
    [[ "$maintainer" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer is not 'name <address>': $maintainer"
    depends="$(dpkg-deb -f "$deb" Depends)"
    declared() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
    for needed in "libqt6widgets6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6core6 (>= 6.4)" adduser; do
      [[ ", $depends," == *", $needed,"* ]] || fail "Depends lacks $needed: $depends"
    done
    # Every library the packaged program links must come from a declared package.
    exe="$work/root/usr/bin/brelin-controller"
    linked="$(ldd "$exe")"
    while read -r soname; do
      path="$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }' <<< "$linked")"
      [ -n "$path" ] || { fail "cannot find $soname on this machine"; continue; }
      owner="$(dpkg -S "$path" 2> /dev/null || dpkg -S "$(realpath "$path")" 2> /dev/null || true)"
      owner="${owner%%:*}"
      [ -n "$owner" ] || { fail "no package owns $path"; continue; }
      declared "$owner" || fail "the program links $soname of $owner, which Depends does not name"
    done < <(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    # The group and the module: the rule needs the group, which Debian does not have by default.
    dpkg-deb -e "$deb" "$work/control"
    postinst="$work/control/postinst"
    if [ -x "$postinst" ]; then
      grep -q 'addgroup --system i2c' "$postinst" || fail "postinst does not create the group i2c"
      sh -n "$postinst" || fail "postinst is no valid shell script"
    else
      fail "the package has no executable postinst"
    fi
    # Files owned by root, the program executable by all.
    contents="$(dpkg-deb -c "$deb")"
    not_root="$(awk '$2 != "root/root"' <<< "$contents")"
    [ -z "$not_root" ] || fail "files not owned by root: $not_root"
    grep -q '^-rwxr-xr-x .* ./usr/bin/brelin-controller$' <<< "$contents" ||
      fail "the program is not installed with mode 0755"
    ;;
  *)
    echo "usage: $0 install|deb BUILD_DIR" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "ok: $mode"
