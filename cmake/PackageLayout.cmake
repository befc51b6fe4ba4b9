# Read by cpack for each generator: a Debian package follows Debian's games
# layout (InstallPaths.cmake reads these while cpack installs).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{TIBERLUND_INSTALL_BINDIR} "games")
  set(ENV{TIBERLUND_INSTALL_DATADIR} "share/games/tiberlund")
endif()
