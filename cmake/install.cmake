# A desktop install (cmake --install build --prefix P) and its Debian package
# (cpack -G DEB in the build folder):
#   bin/lantern-lou                         the launcher: runs the game from the
#                                           player's data folder
#   libexec/lantern-lou/lantern-lou, data/  the game with its generated data beside it
#   share/applications, share/metainfo      the desktop entry and AppStream metadata
#   share/icons/hicolor/SIZE/apps           the generator's icons, 48, 128 and 256 px
#   bin/lantern-scores, share/doc/lantern-lou/examples/lantern-scores.service
#                                           the score server and its systemd unit,
#                                           when the build has the server
include(GNUInstallDirs)

# The project has no published address of its own yet: the AppStream id and
# the screenshot's address are settings, with placeholders under the
# reserved example.org domain until it has one.
set(LL_APP_ID "org.example.LanternLou" CACHE STRING "AppStream component id (reverse domain name) of the game")
set(LL_SCREENSHOT_URL "https://lantern-lou.example.org/screenshots/play.png"
  CACHE STRING "Address of the screenshot the AppStream metadata shows")

# The release's date: the build's day, or SOURCE_DATE_EPOCH's for a reproducible package.
string(TIMESTAMP LL_RELEASE_DATE "%Y-%m-%d" UTC)

set(LL_GAME_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lantern-lou)
file(RELATIVE_PATH LL_BIN_TO_GAME /${CMAKE_INSTALL_BINDIR} /${LL_GAME_INSTALL_DIR})
set(LL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
configure_file(dist/lantern-lou.sh ${LL_DIST_DIR}/lantern-lou @ONLY)
configure_file(dist/lantern-lou.desktop.in ${LL_DIST_DIR}/${LL_APP_ID}.desktop @ONLY)
configure_file(dist/lantern-lou.metainfo.xml.in ${LL_DIST_DIR}/${LL_APP_ID}.metainfo.xml @ONLY)

install(TARGETS lantern-lou RUNTIME DESTINATION ${LL_GAME_INSTALL_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data DESTINATION ${LL_GAME_INSTALL_DIR})
install(PROGRAMS ${LL_DIST_DIR}/lantern-lou DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${LL_DIST_DIR}/${LL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LL_DIST_DIR}/${LL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The score server. Its example unit names the installed program's path.
install(TARGETS lantern-scores RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(LL_SCORES_UNIT ${CMAKE_SOURCE_DIR}/server/lantern-scores.service)
install(CODE "
  file(READ \"${LL_SCORES_UNIT}\" unit)
  string(REPLACE \"/usr/local/bin/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\" unit \"\${unit}\")
  set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/lantern-lou/examples\")
  file(MAKE_DIRECTORY \"\${dir}\")
  file(WRITE \"\${dir}/lantern-scores.service\" \"\${unit}\")
  message(STATUS \"Installing: \${dir}/lantern-scores.service\")")

# The Debian package: its dependencies are read from the installed programs.
set(CPACK_PACKAGE_NAME lantern-lou)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade maze game: light the plates, find the key, escape the mummies")
set(CPACK_PACKAGE_CONTACT "Lantern Lou project")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# OpenGL needs a driver, and OpenAL Soft an output, that the libraries do not pull in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri | libgl1-amber-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0 | libasound2")
include(CPack)
