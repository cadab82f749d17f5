# What `cmake --install` puts in the prefix, and the Debian package CPack makes of it.
#   bin/vel, bin/velc            the viewer and the help compiler
#   share/vel/VEL.HLP            the bundled help file; vel looks for it in ../share/vel from the
#                                directory it runs from, so these two places go together
#   share/vel/vel.tmux           the tmux bindings, which the docs load from there, made at install
#                                time to run the installed bin/vel by its full path
#   share/man/man1/vel.1, velc.1 the manual pages, compressed when gzip is at hand
#   share/doc/vel/*.md           the documentation
# and, in the package only, its copyright file, changelog and lintian overrides (below), and its
# maintainer scripts, which keep a system library of the machine's man pages in share/vel.
install(TARGETS vel velc RUNTIME DESTINATION bin)
if(TARGET bundled_help)
  install(FILES ${CMAKE_BINARY_DIR}/VEL.HLP DESTINATION share/vel)
endif()
# The bindings name the program as the popup's shell runs it, so that they need no vel on the tmux
# server's PATH: docs/vel.tmux says `vel`, the installed copy the full path of the program in the
# prefix it is installed into (the package's /usr included). A path with characters that the
# bindings' quoting does not carry through tmux and the shell keeps `vel`, said with a warning.
install(CODE "set(vel_bindings_source \"${CMAKE_SOURCE_DIR}/docs/vel.tmux\")
set(vel_bindings_made \"${CMAKE_BINARY_DIR}/installed/vel.tmux\")")
install(CODE [==[
  set(vel_program "${CMAKE_INSTALL_PREFIX}/bin/vel")
  if(NOT vel_program MATCHES "^/[A-Za-z0-9/._+,:@%=-]*$")
    message(WARNING "vel.tmux runs `vel` from the tmux server's PATH: the program's path "
      "${vel_program} holds characters the bindings cannot quote")
    set(vel_program vel)
  endif()
  file(READ "${vel_bindings_source}" vel_bindings)
  # The program word where the popup's command starts and where its failure is said.
  string(REPLACE "'vel --cursor " "'${vel_program} --cursor " vel_bindings "${vel_bindings}")
  string(REPLACE "did not start: vel" "did not start: ${vel_program}" vel_bindings "${vel_bindings}")
  file(WRITE "${vel_bindings_made}" "${vel_bindings}")
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/vel" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${vel_bindings_made}")
]==])

find_program(GZIP gzip)
# `out` names `file` compressed into build/<dir>, made with the build, or `file` itself when there
# is no gzip. -n: no name or time stamp inside, so the same file always packs to the same bytes.
function(vel_packed file dir out)
  get_filename_component(name ${file} NAME)
  if(NOT GZIP)
    set(${out} ${file} PARENT_SCOPE)
    return()
  endif()
  set(packed ${CMAKE_BINARY_DIR}/${dir}/${name}.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${dir}
    COMMAND ${GZIP} -9 -n -c ${file} > ${packed}
    DEPENDS ${file}
    COMMENT "Compressing ${name}")
  set(${out} ${packed} PARENT_SCOPE)
endfunction()

set(vel_man_installed)
foreach(page ${CMAKE_SOURCE_DIR}/man/vel.1 ${CMAKE_SOURCE_DIR}/man/velc.1)
  vel_packed(${page} man packed)
  list(APPEND vel_man_installed ${packed})
endforeach()
install(FILES ${vel_man_installed} DESTINATION share/man/man1)

file(GLOB vel_docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${vel_docs} DESTINATION share/doc/vel)

# Only in the Debian package (the component "deb", which a plain `cmake --install` leaves out):
#   share/doc/vel/copyright             who holds the copyright, in Debian's machine-readable form
#   share/doc/vel/changelog.gz          the package's changelog, whose first entry is this version
#   share/lintian/overrides/vel         what lintian reports that is so on purpose
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog vel_changelog_top LIMIT_COUNT 1)
if(NOT vel_changelog_top MATCHES "^vel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${vel_changelog_top}', not an entry for vel ${PROJECT_VERSION}")
endif()
vel_packed(${CMAKE_SOURCE_DIR}/packaging/changelog packaging vel_changelog)
add_custom_target(packaged_docs ALL DEPENDS ${vel_man_installed} ${vel_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${vel_changelog} DESTINATION share/doc/vel
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides DESTINATION share/lintian/overrides
  RENAME vel COMPONENT deb EXCLUDE_FROM_ALL)

# `cpack -G DEB` in the build directory (or scripts/package) makes vel_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME vel)
set(CPACK_PACKAGE_VENDOR "the vel developers")
set(CPACK_PACKAGE_CONTACT "vel developers <vel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pop-up help for the word under the text cursor")
set(CPACK_PACKAGE_DESCRIPTION
  "vel is a help viewer for text screens. Started over a screen, it reads the
word under the text cursor, finds the topic of that name in its help file and
shows it in a framed window over the screen; cross-references are followed
with the arrows and Enter, and F1 lists all topics. When vel ends, the screen
is exactly as it was. Inside tmux it reads the pane it runs in, so a key
binding gives help on the word under the cursor in any editor, pager or shell.
.
The package holds vel, the help compiler velc, which turns plain-text help
sources into help files, and a bundled help file on vel itself and the C
library's stdio.h, string.h, stdlib.h and ctype.h. Installed, it builds a
library of help files from the machine's man pages, which it keeps current as
packages add or remove man pages.")
set(CPACK_GENERATOR DEB)
# One package of the default component and the package's own files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified deb)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# mandoc renders the man pages of the system library (without it the library is not built).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mandoc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux")
# The maintainer scripts build the system library of the machine's man pages in share/vel when
# the package is configured and whenever a package adds or removes man pages (the trigger), and
# remove it with the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/packaging/postinst ${CMAKE_SOURCE_DIR}/packaging/prerm
  ${CMAKE_SOURCE_DIR}/packaging/postrm ${CMAKE_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
