# SPDX-License-Identifier: MIT
# The manual page, the changelog and the copyright notice, installed with
# the binary. The Debian package (debian/, `make deb`) installs the same
# files through debhelper, which brings the changelog and the copyright
# notice itself.

# debian/changelog is the project's changelog: its newest entry must be the
# version being built, so that the package, the binary's --version and the
# installed changelog never disagree.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^orvek-install \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with an entry of orvek-install")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is version ${CMAKE_MATCH_1}, "
                      "the project is version ${PROJECT_VERSION}: make them agree")
endif()

set(ORVEK_MANPAGE_GZ ${CMAKE_BINARY_DIR}/orvek-install.1.gz)
set(ORVEK_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
# gzip -n: no name or time in the header, so that the same sources give the
# same bytes.
add_custom_command(
  OUTPUT ${ORVEK_MANPAGE_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/docs/orvek-install.1 > ${ORVEK_MANPAGE_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/orvek-install.1
  VERBATIM)
add_custom_command(
  OUTPUT ${ORVEK_CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/debian/changelog > ${ORVEK_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/debian/changelog
  VERBATIM)
add_custom_target(manpage ALL DEPENDS ${ORVEK_MANPAGE_GZ} ${ORVEK_CHANGELOG_GZ})
install(FILES ${ORVEK_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(NOT ORVEK_SYSTEM_PACKAGE)
  install(FILES ${ORVEK_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
