# Run by `cmake --install` (see Install.cmake): installs the game's shared
# files, and makes the launcher, the desktop entry and the man page for the
# prefix of this install. Each install makes them in a directory of its
# own, so installs to several places may run at once.
#
# TIBERLUND_INSTALL_BINDIR and TIBERLUND_INSTALL_DATADIR in the environment
# replace the configured places of the launcher and the shared files (the
# Debian package sets them to Debian's games layout).
foreach(v BINDIR DATADIR)
  if(NOT "$ENV{TIBERLUND_INSTALL_${v}}" STREQUAL "")
    set(TIBERLUND_${v} "$ENV{TIBERLUND_INSTALL_${v}}")
  endif()
endforeach()

function(tiberlund_full out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

tiberlund_full(TIBERLUND_SHARE_DIR "${TIBERLUND_DATADIR}")
tiberlund_full(_game_dir "${TIBERLUND_GAME_DIR}")
set(TIBERLUND_BINARY "${_game_dir}/tiberlund")
tiberlund_full(_bin_dir "${TIBERLUND_BINDIR}")
set(TIBERLUND_LAUNCHER "${_bin_dir}/tiberlund")
tiberlund_full(_apps_dir "${TIBERLUND_APPLICATIONS_DIR}")
tiberlund_full(_man6_dir "${TIBERLUND_MAN6_DIR}")
tiberlund_full(_doc_dir "${TIBERLUND_DOC_DIR}")

# The shared files.
file(INSTALL DESTINATION "${TIBERLUND_SHARE_DIR}/data" TYPE FILE FILES
     "${TIBERLUND_SOURCE_DIR}/data/score.dat" "${TIBERLUND_SOURCE_DIR}/data/music.ogg"
     "${TIBERLUND_SOURCE_DIR}/data/thorazin.ttf")
file(INSTALL DESTINATION "${TIBERLUND_SHARE_DIR}" TYPE FILE FILES
     "${TIBERLUND_SOURCE_DIR}/cursor.cur" "${TIBERLUND_SOURCE_DIR}/Manual.html")

# A stripped game also loses the compiler's version notes, as Debian strips.
if(CMAKE_INSTALL_DO_STRIP AND TIBERLUND_OBJCOPY)
  execute_process(COMMAND "${TIBERLUND_OBJCOPY}" --remove-section=.comment
                          "$ENV{DESTDIR}${TIBERLUND_BINARY}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objcopy failed on $ENV{DESTDIR}${TIBERLUND_BINARY}")
  endif()
endif()

string(RANDOM LENGTH 16 _tag)
set(_stage "${TIBERLUND_GEN_DIR}/install-${_tag}")
file(MAKE_DIRECTORY "${_stage}")

configure_file("${TIBERLUND_SOURCE_DIR}/packaging/tiberlund.in" "${_stage}/tiberlund" @ONLY)
configure_file("${TIBERLUND_SOURCE_DIR}/packaging/tiberlund.desktop.in"
               "${_stage}/${TIBERLUND_DESKTOP_FILE}" @ONLY)
configure_file("${TIBERLUND_SOURCE_DIR}/packaging/tiberlund.6.in" "${_stage}/tiberlund.6" @ONLY)
file(COPY_FILE "${TIBERLUND_GEN_DIR}/changelog" "${_stage}/changelog")
# Compressed as Debian wants them: best compression, no name or time stamp.
foreach(f tiberlund.6 changelog)
  execute_process(COMMAND gzip -9nf "${_stage}/${f}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${_stage}/${f}")
  endif()
endforeach()

file(INSTALL DESTINATION "${_bin_dir}" TYPE PROGRAM FILES "${_stage}/tiberlund")
file(INSTALL DESTINATION "${_apps_dir}" TYPE FILE FILES "${_stage}/${TIBERLUND_DESKTOP_FILE}")
file(INSTALL DESTINATION "${_man6_dir}" TYPE FILE FILES "${_stage}/tiberlund.6.gz")
file(INSTALL DESTINATION "${_doc_dir}" TYPE FILE FILES "${_stage}/changelog.gz")
file(REMOVE_RECURSE "${_stage}")
