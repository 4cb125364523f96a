# The Debian package: `cpack -G DEB --config <build>/CPackConfig.cmake` after a Release build
# packs what `cmake --install` puts under /usr. Its Depends line is worked out from the
# installed programs' libraries (dpkg-shlibdeps, from dpkg-dev), so installing the file with
# apt brings in whatever the machine lacks.

# The version the program reports (--version, the About box) is the package's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/platform/maker_addresses.h kv_version_line
     REGEX "kProductVersion\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" KV_PACKAGE_VERSION "${kv_version_line}")
if(NOT KV_PACKAGE_VERSION MATCHES "^[0-9][0-9.]*$")
    message(FATAL_ERROR "No product version found in src/platform/maker_addresses.h")
endif()

# The copyright file every Debian package carries in its documentation folder, in the
# machine-readable format; `cmake --install` puts it beside the other shared files too.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvalen)

set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VERSION ${KV_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR Ostrevane)
set(CPACK_PACKAGE_CONTACT "Ostrevane <support@ostrevane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "search the web from a strip that a key opens")
# The long description, one paragraph in lines that fit a terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "Korvalen lives in the notification area. Ctrl+Alt+A, or the tray menu,\n"
    "brings up a slim search strip: type, press Enter, and the results open in\n"
    "the default web browser. Searches are added in a capture browser by\n"
    "searching a site once.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package lands in the build folder, wherever cpack is run from.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.ostrevane.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs start rather than link: xdg-open opens pages where no browser is found
# through the desktop's own services. Qt's Wayland plugin lets Korvalen run natively there.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
