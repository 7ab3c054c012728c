# A desktop install (cmake --install build --prefix P) and the Debian packages
# (cpack -G DEB in the build folder) share one layout, Debian's for games:
#   games/lantern-lou                       the launcher: runs the game from the
#                                           player's data folder (package lantern-lou)
#   libexec/lantern-lou/lantern-lou         the game; data/ beside it links to
#   share/games/lantern-lou/data/           the generated data (package lantern-lou-data)
#   share/applications, share/metainfo      the desktop entry and AppStream metadata
#   share/icons/hicolor/SIZE/apps           the generator's icons, 48, 128 and 256 px
#   sbin/lantern-scores                     the score server (package lantern-scores),
#   lib/systemd/system/lantern-scores.service, etc/lantern-scores.env
#                                           its systemd unit and settings; /lib and
#                                           /etc themselves when the prefix is /usr
#   share/man/man6, share/man/man8          the manual pages, gzipped
#   share/doc/PACKAGE/                      copyright (DEP-5) and changelog.Debian.gz
#   share/lintian/overrides/PACKAGE         the lintian warnings that do not apply
include(GNUInstallDirs)

# The project has no published address of its own yet: the AppStream id, the
# screenshot's address and the packages' contact are settings, with
# placeholders under the reserved example.org domain until it has one.
set(LL_APPSTREAM_ID "org.example.lantern_lou" CACHE STRING "AppStream component id (reverse domain name, lower case) of the game")
string(TOLOWER "${LL_APPSTREAM_ID}" id)
if(NOT id STREQUAL LL_APPSTREAM_ID)
  message(FATAL_ERROR "LL_APPSTREAM_ID ${LL_APPSTREAM_ID}: an AppStream id is lower case")
endif()
set(LL_SCREENSHOT_URL "https://lantern-lou.example.org/screenshots/play.png"
  CACHE STRING "Address of the screenshot the AppStream metadata shows")
set(LL_PACKAGE_CONTACT "The Lantern Lou developers <lantern-lou@example.org>"
  CACHE STRING "Maintainer of the Debian packages, as: name <address>")

# The release's date: the build's day, or SOURCE_DATE_EPOCH's for a reproducible package.
string(TIMESTAMP LL_RELEASE_DATE "%Y-%m-%d" UTC)

# The Debian revision of this version's packages; dist/changelog names the two together.
set(LL_DEBIAN_REVISION 1)
set(LL_DEBIAN_VERSION ${PROJECT_VERSION}-${LL_DEBIAN_REVISION})
file(STRINGS ${CMAKE_SOURCE_DIR}/dist/changelog LL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LL_CHANGELOG_TOP MATCHES "^lantern-lou \\(${LL_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog's latest entry is not version ${LL_DEBIAN_VERSION}: add one for it")
endif()

set(LL_GAMES_INSTALL_DIR games)
set(LL_GAME_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/lantern-lou)
set(LL_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/games/lantern-lou)
file(RELATIVE_PATH LL_BIN_TO_GAME /${LL_GAMES_INSTALL_DIR} /${LL_GAME_INSTALL_DIR})
file(RELATIVE_PATH LL_BIN_TO_SERVER /${LL_GAMES_INSTALL_DIR} /${CMAKE_INSTALL_SBINDIR})
file(RELATIVE_PATH LL_GAME_TO_DATA /${LL_GAME_INSTALL_DIR} /${LL_DATA_INSTALL_DIR}/data)
set(LL_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
configure_file(dist/lantern-lou.sh ${LL_DIST_DIR}/lantern-lou @ONLY)
configure_file(dist/lantern-lou.desktop.in ${LL_DIST_DIR}/${LL_APPSTREAM_ID}.desktop @ONLY)
configure_file(dist/lantern-lou.metainfo.xml.in ${LL_DIST_DIR}/${LL_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(dist/copyright ${LL_DIST_DIR}/copyright @ONLY)
file(CREATE_LINK ${LL_GAME_TO_DATA} ${LL_DIST_DIR}/data SYMBOLIC)

# The manual pages and the changelog, gzipped as Debian wants them (-n: no
# name or time stamp, so the same text gives the same bytes).
set(LL_GZIPPED "")
foreach(file dist/lantern-lou.6 dist/lantern-scores.8 dist/changelog)
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  add_custom_command(OUTPUT ${LL_DIST_DIR}/${name}.gz
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/${file} > ${LL_DIST_DIR}/${name}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/${file} VERBATIM)
  list(APPEND LL_GZIPPED ${LL_DIST_DIR}/${name}.gz)
endforeach()
add_custom_target(dist_files ALL DEPENDS ${LL_GZIPPED})

# Each package's copyright and changelog, in its own documentation folder,
# and its lintian overrides.
function(ll_install_package_docs component package)
  install(FILES ${LL_DIST_DIR}/copyright ${LL_DIST_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES dist/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endfunction()

# A stripped install (cpack, or cmake --install --strip) also drops the
# compilers' notes, which nothing reads at run time.
function(ll_strip_notes component path)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

# The game.
install(TARGETS lantern-lou RUNTIME DESTINATION ${LL_GAME_INSTALL_DIR} COMPONENT game)
ll_strip_notes(game ${LL_GAME_INSTALL_DIR}/lantern-lou)
install(FILES ${LL_DIST_DIR}/data DESTINATION ${LL_GAME_INSTALL_DIR} COMPONENT game)
install(PROGRAMS ${LL_DIST_DIR}/lantern-lou DESTINATION ${LL_GAMES_INSTALL_DIR} COMPONENT game)
install(FILES ${LL_DIST_DIR}/${LL_APPSTREAM_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${LL_DIST_DIR}/${LL_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT game)
install(FILES ${LL_DIST_DIR}/lantern-lou.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
ll_install_package_docs(game lantern-lou)

# Its data.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data DESTINATION ${LL_DATA_INSTALL_DIR} COMPONENT data)
ll_install_package_docs(data lantern-lou-data)

# The score server. Its unit and settings belong to the system: under /lib and
# /etc for the prefix /usr (as GNUInstallDirs places /usr's etc), under the
# prefix otherwise, decided when installing because cpack installs for /usr
# from a build configured for another prefix. The unit names the installed
# program and settings; settings already there are an operator's and stay.
install(TARGETS lantern-scores RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
ll_strip_notes(server ${CMAKE_INSTALL_SBINDIR}/lantern-scores)
install(FILES ${LL_DIST_DIR}/lantern-scores.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
ll_install_package_docs(server lantern-scores)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(root \"\")
  else()
    set(root \"\${CMAKE_INSTALL_PREFIX}\")
  endif()
  file(READ \"${CMAKE_SOURCE_DIR}/server/lantern-scores.service\" unit)
  string(REPLACE \"/usr/local/bin/\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SBINDIR}/\" unit \"\${unit}\")
  string(REPLACE \"=-/etc/\" \"=-\${root}/etc/\" unit \"\${unit}\")
  file(WRITE \"${LL_DIST_DIR}/unit/lantern-scores.service\" \"\${unit}\")
  file(INSTALL \"${LL_DIST_DIR}/unit/lantern-scores.service\" DESTINATION \"\${root}/lib/systemd/system\")
  if(NOT EXISTS \"\$ENV{DESTDIR}\${root}/etc/lantern-scores.env\")
    file(INSTALL \"${CMAKE_SOURCE_DIR}/dist/lantern-scores.env\" DESTINATION \"\${root}/etc\")
  endif()" COMPONENT server)

# `cmake --build build --target uninstall` removes what the last install put
# in place, as listed in install_manifest.txt.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# The Debian packages, one per component: their shared-library dependencies
# are read from the installed programs by dpkg-shlibdeps, and the programs are
# stripped (the build keeps its debugging symbols).
set(CPACK_PACKAGE_NAME lantern-lou)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${LL_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game data server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lantern-lou.example.org/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE lantern-lou)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME lantern-lou)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_COMPONENT_GAME_DESCRIPTION "arcade maze game: light the plates, find the key, escape the mummies
Lou carries his lantern through a temple that is generated afresh for every
level: light the four floor plates around a stone block to sink it, find the
key under the first block, and leave through the exit in the bottom wall
before the mummies catch him. Bombs clear rubble and mummies alike.

Three lives, three difficulties, a local top five per difficulty and an
online score table. The game runs on OpenGL and OpenAL, with the keyboard or
a game pad.")
# OpenGL needs a driver, and OpenAL Soft an output, that the libraries do not
# pull in; the data is this version's.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
  "lantern-lou-data (= ${LL_DEBIAN_VERSION}), libgl1-mesa-dri | libgl1-amber-dri")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libpulse0 | libasound2")
set(CPACK_DEBIAN_GAME_PACKAGE_SUGGESTS "lantern-scores")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME lantern-lou-data)
set(CPACK_DEBIAN_DATA_PACKAGE_SECTION games)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DATA_DESCRIPTION "data of the arcade maze game Lantern Lou
The images, font, sound effects and tune of Lantern Lou in the Shifting
Crypt, all made at build time by the game's own generator.

This package is needed by lantern-lou; it is of no use on its own.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lantern-scores)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_SOURCE_DIR}/dist/lantern-scores/postinst
  ${CMAKE_SOURCE_DIR}/dist/lantern-scores/prerm
  ${CMAKE_SOURCE_DIR}/dist/lantern-scores/postrm
  ${CMAKE_SOURCE_DIR}/dist/lantern-scores/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "score server of the arcade maze game Lantern Lou
Takes the score reports of lantern-lou and serves the online score tables:
a leaderboard page readable on a phone, and the same lists as JSON. Scores
are kept in an SQLite file or a PostgreSQL database; reports are checked for
plausibility and limited per address and per player.

The package runs the server as a systemd service under its own system user,
listening on port 8523, with its settings in /etc/lantern-scores.env.")
include(CPack)
