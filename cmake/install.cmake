# What `cmake --install` puts in the prefix, and the Debian package CPack makes of it.
#   bin/vel, bin/velc            the viewer and the help compiler
#   share/vel/VEL.HLP            the bundled help file; vel looks for it in ../share/vel from the
#                                directory it runs from, so these two places go together
#   share/vel/vel.tmux           the tmux bindings, which the docs load from there
#   share/man/man1/vel.1, velc.1 the manual pages, compressed when gzip is at hand
#   share/doc/vel/*.md           the documentation
install(TARGETS vel velc RUNTIME DESTINATION bin)
if(TARGET bundled_help)
  install(FILES ${CMAKE_BINARY_DIR}/VEL.HLP DESTINATION share/vel)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/vel.tmux DESTINATION share/vel)

set(vel_man_pages ${CMAKE_SOURCE_DIR}/man/vel.1 ${CMAKE_SOURCE_DIR}/man/velc.1)
find_program(GZIP gzip)
if(GZIP)
  set(vel_man_installed)
  foreach(page ${vel_man_pages})
    get_filename_component(name ${page} NAME)
    set(packed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    # -n: no name or time stamp inside, so the same page always packs to the same bytes.
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP} -9 -n -c ${page} > ${packed}
      DEPENDS ${page}
      COMMENT "Compressing ${name}")
    list(APPEND vel_man_installed ${packed})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${vel_man_installed})
else()
  set(vel_man_installed ${vel_man_pages})
endif()
install(FILES ${vel_man_installed} DESTINATION share/man/man1)

file(GLOB vel_docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${vel_docs} DESTINATION share/doc/vel)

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
library's stdio.h, string.h, stdlib.h and ctype.h.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux, mandoc")
include(CPack)
