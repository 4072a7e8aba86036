# The terminal installed as a desktop program, and its Debian package.
#
#   cmake --install <build> --prefix <dir>
#     <dir>/bin/qvorbisk, <dir>/bin/dllwarden
#     <dir>/share/qvorbisk/           the resource bundle, the default alert
#                                     sound and the log configuration, where
#                                     the installed program looks for them
#                                     (kit::ProgramFilesFolder)
#     <dir>/share/applications/       the menu entry (com.quorvex.Orbisk.desktop)
#     <dir>/share/icons/hicolor/      the icons, 16 to 256 pixels
#     <dir>/share/metainfo/           the software centres' entry
#   scripts/package                   the Debian package (CPack), in <build>/package/
#
# The package depends on the run-time packages of scripts/runtime-deps only;
# scripts/install-deps keeps the build and test tools.
include(GNUInstallDirs)

install(TARGETS qvorbisk dllwarden RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QV_RESOURCE_BUNDLE} ${QV_ALERT_SOUND} ${QV_TERMINAL_LOG_CONFIG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/qvorbisk)
set(_qv_desktop ${PROJECT_SOURCE_DIR}/orbisk_res/desktop)
install(FILES ${_qv_desktop}/${QV_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_qv_desktop}/${QV_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${QV_PROGRAM_ICONS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The version is the program's own (CMainApp), four numbers.
file(STRINGS ${PROJECT_SOURCE_DIR}/qv_orbisk/shell/ui/main_app.h _qv_version_lines
  REGEX "static constexpr int kVersion(Major|Minor|Revision|Build) = [0-9]+;")
set(_qv_version)
foreach(_part Major Minor Revision Build)
  foreach(_line IN LISTS _qv_version_lines)
    if(_line MATCHES "kVersion${_part} = ([0-9]+);")
      list(APPEND _qv_version ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(LENGTH _qv_version _qv_version_parts)
if(NOT _qv_version_parts EQUAL 4)
  message(FATAL_ERROR "cannot read the program's version from qv_orbisk/shell/ui/main_app.h")
endif()
list(JOIN _qv_version "." QV_VERSION)

# The run-time packages: every word of scripts/runtime-deps outside comments.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/runtime-deps _qv_runtime_lines)
set(_qv_runtime)
foreach(_line IN LISTS _qv_runtime_lines)
  string(REGEX REPLACE "#.*" "" _line "${_line}")
  string(REGEX MATCHALL "[^ \t]+" _words "${_line}")
  list(APPEND _qv_runtime ${_words})
endforeach()
list(JOIN _qv_runtime ", " _qv_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvorbisk)
set(CPACK_PACKAGE_VERSION ${QV_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvex Orbisk, a market terminal for live quotes, charts and orders")
set(CPACK_PACKAGE_DESCRIPTION
  "Live quotes, time and sales, market depth and news from the exchanges' data servers; charts with
indicators, drawing tools and candlestick patterns; a market scanner; alerts; portfolios; orders at
a broker's trade hub.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvex Orbisk developers <orbisk@quorvex.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_qv_depends}")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)

# What the install and the package are checked by (each on a display of its own): the
# installed program started from "/" logs in to the stand-in, with its
# windows of the menu entry's name and class and its log file in its state
# folder; the package built, its dependencies and contents read, its menu
# entry and metainfo validated, and the program unpacked from it started from
# another folder logs in.
add_test(NAME installed_program_starts_anywhere
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display --own
          ${PROJECT_SOURCE_DIR}/testing/install/installed_program_starts.sh
          ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(installed_program_starts_anywhere PROPERTIES LABELS gui
  TIMEOUT 300)
add_test(NAME debian_package_builds_and_validates
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display --own
          ${PROJECT_SOURCE_DIR}/testing/install/debian_package.sh
          ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${QV_VERSION})
set_tests_properties(debian_package_builds_and_validates PROPERTIES LABELS gui
  TIMEOUT 300)
