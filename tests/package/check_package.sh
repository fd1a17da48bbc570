#!/usr/bin/env bash
# Checks what `cmake --install` and the Debian package put on a user's machine.
# The last argument of each is the project version, which every file must name alike.
#   check_package.sh install BUILD_DIR   the install tree, below a temporary DESTDIR
#   check_package.sh deb BUILD_DIR       the .deb that CPack builds (exit 77: no dpkg-deb here)
#   check_package.sh lintian BUILD_DIR   lintian on that .deb: no error, no warning (77: no lintian)
set -euo pipefail

mode="$1"
build="$(cd "$2" && pwd)"
project_version="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Everything a user needs, and nothing else (no static library, header or test). The package
# compresses the manual pages and the changelog, and carries lintian's overrides.
expected_files() {
  local gz=""
  [ "$mode" = install ] || gz=".gz"
  {
    cat <<LIST
./usr/bin/brelin-controller
./usr/bin/brelin-ctl
./usr/lib/modules-load.d/brelin-controller.conf
./usr/lib/udev/rules.d/60-brelin-controller-i2c.rules
./usr/share/applications/brelin-controller.desktop
./usr/share/bash-completion/completions/brelin-ctl
./usr/share/doc/brelin-controller/changelog$gz
./usr/share/doc/brelin-controller/copyright
./usr/share/icons/hicolor/128x128/apps/brelin-controller.png
./usr/share/icons/hicolor/16x16/apps/brelin-controller.png
./usr/share/icons/hicolor/32x32/apps/brelin-controller.png
./usr/share/icons/hicolor/48x48/apps/brelin-controller.png
./usr/share/icons/hicolor/64x64/apps/brelin-controller.png
./usr/share/icons/hicolor/scalable/apps/brelin-controller.svg
./usr/share/man/man1/brelin-controller.1$gz
./usr/share/man/man1/brelin-ctl.1$gz
./usr/share/metainfo/org.brelin_controller.brelin_controller.metainfo.xml
LIST
    [ "$mode" = install ] || echo ./usr/share/lintian/overrides/brelin-controller
  } | sort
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
  local ctl="$root/usr/bin/brelin-ctl"
  if [ -x "$ctl" ]; then
    # The command-line tool must run where no Qt is installed.
    grep -q 'NEEDED.*libQt' <<< "$(readelf -d "$ctl")" && fail "brelin-ctl links Qt"
    grep -qx "brelin-ctl [0-9.]*" <<< "$("$ctl" --version)" || fail "brelin-ctl --version says no version"
  else
    fail "brelin-ctl is not executable"
  fi
  local completion="$root/usr/share/bash-completion/completions/brelin-ctl"
  [ -f "$completion" ] && ! grep -q '^complete -F _brelin_ctl brelin-ctl$' "$completion" &&
    fail "the bash completion does not complete brelin-ctl"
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
  for size in 16 32 48 64 128; do
    local icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/brelin-controller.png"
    [ -f "$icon" ] && [ "$(png_size "$icon")" != "${size}x${size}" ] &&
      fail "icon in ${size}x${size} is $(png_size "$icon")"
  done
  local rule="$root/usr/lib/udev/rules.d/60-brelin-controller-i2c.rules"
  if [ -f "$rule" ]; then
    [ "$(grep -v '^#' "$rule" | grep -v '^$')" = \
      'KERNEL=="i2c-[0-9]*", SUBSYSTEM=="i2c-dev", GROUP="i2c", MODE="0660"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="1a86", ATTR{idProduct}=="5512", GROUP="i2c", MODE="0660"' ] ||
      fail "udev rule is not the i2c group rule for the buses and the CH341A: $(cat "$rule")"
  fi
  local modules="$root/usr/lib/modules-load.d/brelin-controller.conf"
  if [ -f "$modules" ]; then
    [ "$(grep -v '^#' "$modules" | grep -v '^$')" = "i2c-dev" ] ||
      fail "modules-load entry does not load i2c-dev: $(cat "$modules")"
  fi
  local svg="$root/usr/share/icons/hicolor/scalable/apps/brelin-controller.svg"
  if [ -f "$svg" ]; then
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "the scalable icon is no SVG"
  fi
  local copyright="$root/usr/share/doc/brelin-controller/copyright"
  if [ -f "$copyright" ]; then
    [ "$(head -n1 "$copyright")" = \
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
      fail "copyright is not in the machine-readable format"
    grep -qx 'License: MIT' "$copyright" || fail "copyright names no MIT licence"
  fi
  # One release everywhere: the project version in --version, the changelog, the manual page and
  # the metainfo.
  local version
  version="$("$exe" --version 2> /dev/null | awk '{ print $2 }')"
  [ "$version" = "$project_version" ] ||
    fail "brelin-controller --version says '$version', the project is $project_version"
  local changelog="$root/usr/share/doc/brelin-controller/changelog"
  [ "$mode" = install ] || changelog="$changelog.gz"
  if [ -f "$changelog" ]; then
    [[ "$(zcat -f "$changelog" | head -n1)" == "brelin-controller ($project_version) "* ]] ||
      fail "the changelog's last entry is not $project_version: $(zcat -f "$changelog" | head -n1)"
  fi
  local page="$root/usr/share/man/man1/brelin-controller.1"
  [ "$mode" = install ] || page="$page.gz"
  if [ -f "$page" ]; then
    local text
    text="$(zcat -f "$page")"
    grep -q "^\.TH BRELIN-CONTROLLER 1 .*\"brelin-controller $project_version\"" <<< "$text" ||
      fail "the manual page does not name release $project_version"
    for section in OPTIONS ENVIRONMENT FILES "EXIT STATUS"; do
      grep -q "^\.SH \"\?$section" <<< "$text" || fail "the manual page has no $section"
    done
  fi
  local metainfo="$root/usr/share/metainfo/org.brelin_controller.brelin_controller.metainfo.xml"
  if [ -f "$metainfo" ]; then
    grep -q "<release version=\"$project_version\"" "$metainfo" ||
      fail "the metainfo lists no release $project_version"
    grep -q '<launchable type="desktop-id">brelin-controller.desktop</launchable>' "$metainfo" ||
      fail "the metainfo does not launch the desktop entry"
  fi
  return 0
}

# The package as CPack builds it from this build, in $work/out.
build_deb() {
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
    > "$work/cpack.log") || { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
  deb="$(ls "$work"/out/*.deb)"
}

case "$mode" in
  install)
    DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" ||
      { cat "$work/install.log" >&2; fail "cmake --install failed"; }
    check_tree "$work/root"
    ;;
  deb)
    command -v dpkg-deb > /dev/null || { echo "no dpkg-deb: package not checked"; exit 77; }
    build_deb
    dpkg-deb -x "$deb" "$work/root"
    check_tree "$work/root"
    [ "$(dpkg-deb -f "$deb" Package)" = brelin-controller ] || fail "package name"
    maintainer="$(dpkg-deb -f "$deb" Maintainer)"
    [[ "$maintainer" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer is not 'name <address>': $maintainer"
    [ "$(dpkg-deb -f "$deb" Version)" = "$project_version" ] ||
      fail "package version $(dpkg-deb -f "$deb" Version), the project is $project_version"
    depends="$(dpkg-deb -f "$deb" Depends)"
    declared() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
    # The libraries as dpkg-shlibdeps gives them: each with the least version its symbols need.
    # libusb for the CH341A.
    for needed in libqt6widgets6 libqt6gui6 libqt6core6 libv4l-0 libv4lconvert0 libusb-1.0-0 libstdc++6 \
      libc6; do
      [[ ", $depends," == *", $needed (>= "[0-9]*"),"* ]] ||
        fail "Depends lacks $needed with its version: $depends"
    done
    [[ ", $depends," == *", adduser,"* ]] || fail "Depends lacks adduser: $depends"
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
    # Whatever umask the checkout was made under: data files 0644, programs 0755.
    odd_modes="$(awk '$1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x"' <<< "$contents")"
    [ -z "$odd_modes" ] || fail "files with a mode other than 0644 or 0755: $odd_modes"
    # Stripped, and built hardened: immediate binding, a read-only GOT, fortified libc calls.
    sections="$(readelf -SW "$exe")"
    for section in .symtab .comment .debug_info; do
      grep -qF " $section " <<< "$sections" && fail "the program keeps its $section section"
    done
    # Each tool's output is taken whole first: under pipefail, grep -q leaving a pipe early kills
    # the writer with SIGPIPE and fails the check at random.
    grep -q 'FLAGS.*BIND_NOW' <<< "$(readelf -d "$exe")" ||
      fail "the program is not linked with -z now"
    grep -q GNU_RELRO <<< "$(readelf -lW "$exe")" || fail "the program is not linked with -z relro"
    grep -q '__[a-z_]*_chk@' <<< "$(nm -D "$exe")" ||
      fail "the program calls no fortified libc function"
    ;;
  lintian)
    command -v lintian > /dev/null || { echo "no lintian: package not checked"; exit 77; }
    build_deb
    # Everything lintian says, so that a new info or pedantic tag shows in the log; the verdict is
    # on errors and warnings.
    lintian --pedantic --display-info --show-overrides "$deb" >&2 || true
    lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 ||
      { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings"; }
    ;;
  *)
    echo "usage: $0 install|deb|lintian BUILD_DIR VERSION" >&2
    exit 2
    ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "ok: $mode"
