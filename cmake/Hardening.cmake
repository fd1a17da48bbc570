# The hardening a Debian package is built with (what `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives on Debian 12): fortified libc calls, strong stack protector, format
# checks, and a read-only GOT resolved at start (relro, bindnow). Position-independent code comes
# from Qt's targets and the compiler's default.
option(BRELIN_HARDENING "Build with the distribution's hardening flags" ON)
if(BRELIN_HARDENING AND NOT BRELIN_SANITIZE AND NOT BRELIN_FUZZ)
  # _FORTIFY_SOURCE needs optimisation; without it glibc only warns. -U first, so a definition
  # from CPPFLAGS (a distribution build) is not redefined.
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
