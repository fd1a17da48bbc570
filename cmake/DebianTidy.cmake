# Runs inside `cpack -G DEB` on the staged tree, before it is packed: what dh_compress, dh_strip
# and dh_lintian do for a package built with debhelper. Covers whatever the install rules put
# there, so the pages and programs of every part of the project are treated alike.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "no staged tree at ${root}")
endif()

# Manual pages and the changelog, gzip -9n: no name or time stamp, so a rebuild gives the same bytes.
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/*")
file(GLOB changelogs LIST_DIRECTORIES false "${root}/share/doc/*/changelog")
foreach(file IN LISTS pages changelogs)
  if(NOT file MATCHES "\\.gz$" AND NOT IS_SYMLINK "${file}")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip ${file} failed")
    endif()
  endif()
endforeach()

# CPack strips the symbols already; the compiler's .comment and the .note section are not needed
# at run time either.
file(GLOB_RECURSE candidates LIST_DIRECTORIES false "${root}/bin/*" "${root}/lib/*" "${root}/libexec/*")
foreach(file IN LISTS candidates)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_BRELIN_STRIP}" --remove-section=.comment --remove-section=.note
                            "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "strip ${file} failed")
    endif()
  endif()
endforeach()

# Lintian overrides belong to the package only, not to a plain `cmake --install`. (file(COPY), not
# file(INSTALL): CPack's DESTDIR would be put in front of the staged path once more.)
file(COPY_FILE "${CPACK_BRELIN_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/brelin-controller")
# COPY_FILE keeps the source's mode, which a checkout made under umask 002 has as 0664.
file(CHMOD "${root}/share/lintian/overrides/brelin-controller"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
