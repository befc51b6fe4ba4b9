# The Debian package, made by `cpack -G DEB` from the install rules of
# Install.cmake: the same files a packager's `cmake --install` gives, with
# the dependencies dpkg-shlibdeps finds in the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiberlund)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quillon Games")
set(CPACK_PACKAGE_CONTACT "${TIBERLUND_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "peg solitaire on the Cross and the Triangle")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tiberlund is the classic peg-solitaire puzzle for one player: jump a peg over
its neighbour into the empty hole behind it, and the peg jumped over leaves
the board, until a single peg is left. It has two boards, the Cross with 33
holes and the Triangle with 15. Every jump scores 50 points and a win 1000
more; the best score of each board is kept for every player and can be
e-mailed to the maker's score collection. Menus and help come in Czech and
in English, with music and sound effects.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TIBERLUND_MAKER_PAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opening the web pages and the manual; the speech service the game speaks
# through (the game speaks its protocol itself; it recommends a voice in turn).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, speech-dispatcher")
# The launcher's dialog.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | x11-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# The launcher and the desktop entry name the installed paths: install into
# /usr through DESTDIR, not into a prefix inside the staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian's games layout: the launcher in /usr/games, the shared files in
# /usr/share/games/tiberlund, whatever the build was configured with.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/PackageLayout.cmake")
include(CPack)
