# The manual page, the changelog and the copyright notice, installed with
# the binary, and a Debian package of them all (`cpack -G DEB` in the build
# directory, or `make deb`).

# Who the package names as its maintainer: set ORVEK_PACKAGE_MAINTAINER, or
# DEBFULLNAME and DEBEMAIL as Debian's own tools read them.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "The orvek-install developers <orvek-install@example.org>")
endif()
set(ORVEK_PACKAGE_MAINTAINER "${maintainer}" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

set(debian ${CMAKE_SOURCE_DIR}/cmake/debian)
set(ORVEK_MANPAGE_GZ ${CMAKE_BINARY_DIR}/orvek-install.1.gz)
set(ORVEK_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
set(ORVEK_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
configure_file(${debian}/changelog.in ${ORVEK_CHANGELOG} @ONLY)
add_custom_command(
  OUTPUT ${ORVEK_MANPAGE_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/orvek-install.1 > ${ORVEK_MANPAGE_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/orvek-install.1
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVEK_CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${ORVEK_CHANGELOG} > ${ORVEK_CHANGELOG_GZ}
  DEPENDS ${ORVEK_CHANGELOG}
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ORVEK_MANPAGE_GZ} ${ORVEK_CHANGELOG_GZ})
install(FILES ${ORVEK_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ORVEK_CHANGELOG_GZ} ${debian}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orvek-install)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORVEK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "install the Quorix Orvek IGM into the LORD door game")
# The extended description, below the summary line. Read here rather than
# named as a file: CPack would escape its apostrophes as XML.
file(READ ${debian}/description description)
string(STRIP "${description}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section is for the games themselves, in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The dependencies come from the libraries the binary was linked with
# (ncurses' libncursesw6 and libtinfo6, and libc6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
