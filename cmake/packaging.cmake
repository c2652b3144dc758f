# The manual page, installed with the binary, and a Debian package of both
# (`cpack -G DEB` in the build directory, or `make deb`).

set(ORVEK_MANPAGE_GZ ${CMAKE_BINARY_DIR}/orvek-install.1.gz)
add_custom_command(
  OUTPUT ${ORVEK_MANPAGE_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/orvek-install.1 > ${ORVEK_MANPAGE_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/orvek-install.1
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ORVEK_MANPAGE_GZ})
install(FILES ${ORVEK_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME orvek-install)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "orvek-install maintainers <orvek-install@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installs the Quorix Orvek IGM into the LORD door game")
set(CPACK_PACKAGE_DESCRIPTION
    "orvek-install registers the Quorix Orvek add-on module with LORD, a BBS door game: it records the sysop's settings and appends the module's entry and announcement to LORD's files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The dependencies come from the libraries the binary was linked with
# (ncurses' libncursesw6 and libtinfo6, and libc6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
