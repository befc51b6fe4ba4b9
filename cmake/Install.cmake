# What `cmake --install` puts where, and the files a desktop and a
# distribution look for: the launcher, the desktop entry and AppStream
# metainfo, icons, the man page, the copyright file and the changelog.
#
# The game's own files go to TIBERLUND_DATADIR (share/tiberlund, or
# share/games/tiberlund for Debian's games policy); everything the desktop
# looks up goes to its standard place under CMAKE_INSTALL_DATAROOTDIR
# whatever the data directory is.
include(GNUInstallDirs)

set(TIBERLUND_DATADIR "${CMAKE_INSTALL_DATADIR}/tiberlund" CACHE STRING
    "The game's shared files, relative to the prefix (share/games/tiberlund for Debian) or absolute")
set(TIBERLUND_RELEASE_DATE "2026-12-21" CACHE STRING "Date of this version's release (YYYY-MM-DD)")
set(TIBERLUND_MAINTAINER "Quillon Games <packages@quillon-games.example.org>" CACHE STRING
    "Name and address of the package's maintainer")

# The AppStream id: the maker's web address in reverse order of its names,
# then the program: https://quillon-games.example.org/ gives
# org.example.quillon_games.Tiberlund. A name may hold only letters, digits
# and underscores and may not begin with a digit.
function(tiberlund_app_id out address)
  string(TOLOWER "${address}" host)
  string(REGEX REPLACE "^[a-z][a-z0-9+.-]*://" "" host "${host}")
  string(REGEX REPLACE "[/?#].*$" "" host "${host}")
  string(REGEX REPLACE "^.*@" "" host "${host}")
  string(REGEX REPLACE ":[0-9]*$" "" host "${host}")
  string(REGEX REPLACE "^www\\." "" host "${host}")
  string(REGEX REPLACE "\\.$" "" host "${host}")
  string(REPLACE "." ";" names "${host}")
  list(REVERSE names)
  set(id "")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "[^a-z0-9_]" "_" name "${name}")
    if(name MATCHES "^[0-9]")
      set(name "_${name}")
    endif()
    if(NOT name STREQUAL "")
      string(APPEND id "${name}.")
    endif()
  endforeach()
  set(${out} "${id}Tiberlund" PARENT_SCOPE)
endfunction()
set(TIBERLUND_APP_ID "" CACHE STRING "AppStream id (empty: derived from TIBERLUND_MAKER_PAGE)")
if(TIBERLUND_APP_ID STREQUAL "")
  tiberlund_app_id(TIBERLUND_APP_ID "${TIBERLUND_MAKER_PAGE}")
endif()

# Where the screenshots of the metainfo are published (empty: the maker's
# site, which is to serve the files of docs/screenshots/ there).
set(TIBERLUND_SCREENSHOTS_URL "" CACHE STRING "https address that serves the files of docs/screenshots/")
if(TIBERLUND_SCREENSHOTS_URL STREQUAL "")
  string(REGEX REPLACE "/+$" "" TIBERLUND_SCREENSHOTS_URL "${TIBERLUND_MAKER_PAGE}")
  string(APPEND TIBERLUND_SCREENSHOTS_URL "/tiberlund/screenshots/")
endif()

# The changelog's date: RFC 5322 form of TIBERLUND_RELEASE_DATE, midnight UTC.
function(tiberlund_rfc_date out date)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "TIBERLUND_RELEASE_DATE is not YYYY-MM-DD: ${date}")
  endif()
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  # Zeller's congruence: 0 is Saturday.
  if(m LESS 3)
    math(EXPR m2 "${m} + 12")
    math(EXPR y2 "${y} - 1")
  else()
    set(m2 ${m})
    set(y2 ${y})
  endif()
  math(EXPR k "${y2} % 100")
  math(EXPR j "${y2} / 100")
  math(EXPR h "(${d} + (13 * (${m2} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${h} day)
  math(EXPR mi "${m} - 1")
  list(GET months ${mi} month)
  set(${out} "${day}, ${d} ${month} ${y} 00:00:00 +0000" PARENT_SCOPE)
endfunction()
tiberlund_rfc_date(TIBERLUND_RELEASE_DATE_RFC "${TIBERLUND_RELEASE_DATE}")

set(TIBERLUND_GAME_DIR "${CMAKE_INSTALL_LIBEXECDIR}/tiberlund")
set(TIBERLUND_DESKTOP_FILE "${TIBERLUND_APP_ID}.desktop")
set(TIBERLUND_METAINFO_FILE "${TIBERLUND_APP_ID}.metainfo.xml")

# The game.
install(TARGETS tiberlund RUNTIME DESTINATION ${TIBERLUND_GAME_DIR})

# Files without paths in them are made when the build is configured.
set(_gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(packaging/tiberlund.metainfo.xml.in ${_gen}/${TIBERLUND_METAINFO_FILE} @ONLY)
configure_file(packaging/changelog.in ${_gen}/changelog @ONLY)
install(FILES ${_gen}/${TIBERLUND_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Icons: every assets/icon/icon-N.png at its size, and a scalable one if there is one.
file(GLOB _icons CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon/icon-*.png)
foreach(icon IN LISTS _icons)
  if(icon MATCHES "/icon-([0-9]+)\\.png$")
    set(size ${CMAKE_MATCH_1})
    install(FILES ${icon} RENAME tiberlund.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endif()
endforeach()
file(GLOB _svg CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon/*.svg)
list(LENGTH _svg _svg_count)
if(_svg_count GREATER 1)
  message(FATAL_ERROR "more than one scalable icon in assets/icon: ${_svg}")
elseif(_svg_count EQUAL 1)
  install(FILES ${_svg} RENAME tiberlund.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
endif()
unset(_icons)
unset(_svg)
unset(_svg_count)

# The game's shared files, and the files that name where the game lies
# (the launcher, the desktop entry's command, the man page), are installed
# by InstallPaths.cmake from the prefix of that install:
# `cmake --install build --prefix X` gives a launcher that points into X.
# DESTDIR is not part of them. A Debian package takes Debian's games layout
# (Package.cmake).
install(CODE "
set(TIBERLUND_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(TIBERLUND_GEN_DIR \"${_gen}\")
set(TIBERLUND_DATADIR \"${TIBERLUND_DATADIR}\")
set(TIBERLUND_GAME_DIR \"${TIBERLUND_GAME_DIR}\")
set(TIBERLUND_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(TIBERLUND_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATAROOTDIR}/applications\")
set(TIBERLUND_MAN6_DIR \"${CMAKE_INSTALL_MANDIR}/man6\")
set(TIBERLUND_DOC_DIR \"${CMAKE_INSTALL_DOCDIR}\")
set(TIBERLUND_DESKTOP_FILE \"${TIBERLUND_DESKTOP_FILE}\")
set(TIBERLUND_RELEASE_DATE \"${TIBERLUND_RELEASE_DATE}\")
set(TIBERLUND_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(PROJECT_VERSION \"${PROJECT_VERSION}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/InstallPaths.cmake\")
")
unset(_gen)
