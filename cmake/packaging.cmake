# The Debian package (`cpack -G DEB` in the build folder, or the `package`
# target): the program folder under /opt, its changing files under /var/opt
# reached through links from the program folder (the service and the tool
# expect them beside the executable), a launcher, a menu entry and the icon.
set(VELMIC_PKG_PROGDIR "/opt/configvelmic")
set(VELMIC_STATE_DIR "/var/opt/configvelmic")
set(VELMIC_GROUP "configvelmic")
# Who answers for the package; packagers set their own.
set(VELMIC_MAINTAINER "ConfigVelmic developers <maintainers@configvelmic.example.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")
# Counts the packagings of one upstream version; back to 1 with a new version.
set(VELMIC_DEB_REVISION 1)
# AppStream wants a reverse domain name, that of the maintainer's address, as
# the id of the application and the name of its menu entry alike.
set(VELMIC_APP_ID "org.example.configvelmic")

# The documentation Debian asks of every package: copyright, a changelog and
# manual pages, compressed as dh_installchangelogs and dh_installman would.
set(_docs "${CMAKE_BINARY_DIR}/package-docs")
file(MAKE_DIRECTORY "${_docs}")
set(_man1 configvelmic.1 configvelmic-check.1 configvelmic-export.1 configvelmic-import.1
          configvelmic-restore.1 configvelmic-register-server.1)
foreach(_page changelog ${_man1} configvelmic-setup-server.8)
  set(_in "packaging/${_page}")
  if(_page STREQUAL "changelog")
    set(_in "packaging/changelog.in")
  endif()
  configure_file("${_in}" "${_docs}/${_page}" @ONLY)
  execute_process(COMMAND gzip -9nf "${_docs}/${_page}" RESULT_VARIABLE _gz)
  if(NOT _gz EQUAL 0)
    message(FATAL_ERROR "gzip ${_page} failed")
  endif()
endforeach()
list(TRANSFORM _man1 PREPEND "${_docs}/")
list(TRANSFORM _man1 APPEND ".gz")
configure_file(packaging/configvelmic.metainfo.xml.in "${_docs}/${VELMIC_APP_ID}.metainfo.xml" @ONLY)

set(_links "${CMAKE_BINARY_DIR}/package-links")
file(MAKE_DIRECTORY "${_links}/prog" "${_links}/bin")
file(CREATE_LINK "${VELMIC_STATE_DIR}/data" "${_links}/prog/data" SYMBOLIC)
file(CREATE_LINK "${VELMIC_STATE_DIR}/wwwroot" "${_links}/prog/wwwroot" SYMBOLIC)
file(CREATE_LINK "${VELMIC_STATE_DIR}/velmic.ini" "${_links}/prog/velmic.ini" SYMBOLIC)
file(CREATE_LINK "${VELMIC_PKG_PROGDIR}/ConfigVelmic" "${_links}/bin/configvelmic" SYMBOLIC)

set(_pkg EXCLUDE_FROM_ALL COMPONENT deb)
string(REGEX REPLACE "^/" "" _progdir_rel "${VELMIC_PKG_PROGDIR}")
install(TARGETS ConfigVelmic RUNTIME DESTINATION "${_progdir_rel}" ${_pkg})
install(TARGETS velmic_window LIBRARY DESTINATION "${_progdir_rel}" ${_pkg})
install(FILES "${VELMIC_TEMPLATE}" DESTINATION "${_progdir_rel}/Structure" ${_pkg})
install(FILES sql/vlmcconfig.sql sql/VLMCTYPEDOC.sql DESTINATION "${_progdir_rel}/script" ${_pkg})
install(FILES "${_links}/prog/data" "${_links}/prog/wwwroot" "${_links}/prog/velmic.ini"
        DESTINATION "${_progdir_rel}" ${_pkg})
install(FILES "${_links}/bin/configvelmic" DESTINATION usr/bin ${_pkg})
# Shares the configuration database through this machine's Firebird server.
install(PROGRAMS scripts/setup-server.sh DESTINATION usr/sbin RENAME configvelmic-setup-server ${_pkg})
install(FILES packaging/configvelmic.desktop DESTINATION usr/share/applications
        RENAME "${VELMIC_APP_ID}.desktop" ${_pkg})
install(FILES "${_docs}/${VELMIC_APP_ID}.metainfo.xml" DESTINATION usr/share/metainfo ${_pkg})
install(FILES packaging/copyright DESTINATION usr/share/doc/configvelmic ${_pkg})
# With a Debian revision the package is not native: its changelog is Debian's.
install(FILES "${_docs}/changelog.gz" DESTINATION usr/share/doc/configvelmic
        RENAME changelog.Debian.gz ${_pkg})
install(FILES ${_man1} DESTINATION usr/share/man/man1 ${_pkg})
install(FILES "${_docs}/configvelmic-setup-server.8.gz" DESTINATION usr/share/man/man8 ${_pkg})
install(FILES packaging/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME configvelmic ${_pkg})
install(FILES resources/configvelmic.svg DESTINATION usr/share/icons/hicolor/scalable/apps ${_pkg})
install(FILES packaging/configvelmic.bash-completion DESTINATION usr/share/bash-completion/completions
        RENAME configvelmic ${_pkg})

foreach(_script postinst postrm)
  configure_file(packaging/${_script}.in "${CMAKE_BINARY_DIR}/debian/${_script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME configvelmic)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${VELMIC_DEB_REVISION}")
set(CPACK_PACKAGE_CONTACT "${VELMIC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Settings tool of the Velmic electronic-payslip web service")
set(CPACK_PACKAGE_DESCRIPTION "Points each database slot of the Velmic payslip web service at a
payroll database, names its document folder and display names, sets the
service's port, slot count and failed-login limit, and keeps the list of
document types. Members of the group configvelmic may run it.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-ibase, libqt6sql6-odbc, firebird3.0-server-core, libfbclient2, tdsodbc, unixodbc, passwd")
# The server that lets the running service share the configuration database
# (configvelmic-setup-server); without it the tool opens its file alone.
# Without the Thai font the window still runs, with whatever font Qt finds.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server, fonts-tlwg-garuda")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_BINARY_DIR}/debian/postinst;${CMAKE_BINARY_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
