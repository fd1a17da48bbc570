# The Debian package: `cpack -G DEB` in the build directory packages everything the install rules
# install, below /usr, and then brings the tree to Debian's policy (cmake/DebianTidy.cmake).
set(BRELIN_PACKAGE_MAINTAINER "brelin-controller maintainers <maintainers@brelin-controller.org>"
    CACHE STRING "Maintainer field of the Debian package")
# Build directories configured before kept the earlier default, an address lintian refuses.
if(BRELIN_PACKAGE_MAINTAINER MATCHES "@localhost>$")
  set_property(CACHE BRELIN_PACKAGE_MAINTAINER
               PROPERTY VALUE "brelin-controller maintainers <maintainers@brelin-controller.org>")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brelin-controller)
set(CPACK_PACKAGE_VENDOR Brelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BRELIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings panel and command-line tool for the Brelin analog camera")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRELIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "brelin-controller reads and sets the registers of a Brelin analog video camera
over its I2C bus, through a USB-to-I2C adapter board: gain, shutter, exposure
target, backlight compensation, white balance, sharpness, day/night switching
and output brightness. It also stores the settings in the camera, loads its
defaults, finds its bus address and runs its blemish correction. A picture
window beside it shows the camera's live picture from a USB video grabber with
a luma histogram, clipped share and colour ratios.

brelin-ctl does the same from the command line, for scripts and test benches,
and both keep a camera's settings in profile files to compare them and to
apply them to the next camera.

The package lets members of the group i2c open /dev/i2c-N and a CH341A board's
USB node, and loads i2c-dev at boot.")
# The libraries come from dpkg-shlibdeps (what the binaries link, at the versions their symbols
# need: Qt, the C and C++ runtime, libv4l-0 with libv4lconvert0 for the picture window's grabbers
# and libusb-1.0-0 for the CH341A); adduser is for the i2c group that postinst creates.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
# v4l-utils lists and names the video grabbers (v4l2-ctl --list-devices).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "i2c-tools, v4l-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/deb/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# Read by DebianTidy.cmake, which runs inside CPack where this project's variables are unknown.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianTidy.cmake)
set(CPACK_BRELIN_STRIP "${CMAKE_STRIP}")
set(CPACK_BRELIN_LINTIAN_OVERRIDES ${PROJECT_SOURCE_DIR}/resources/deb/lintian-overrides)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
include(CPack)
