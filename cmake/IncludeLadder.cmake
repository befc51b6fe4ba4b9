# The rooms of src/ and what each may include. A room is a folder; a file
# belongs to the room of its longest folder. An include of "room/..." from a
# room that may not include it, or of a platform library's header above the
# platform, stops the build (the target include_ladder, which every room's
# library waits for). The same ladder is spelt out by the rooms' libraries and
# their DEPS in CMakeLists.txt.
set(TIBERLUND_LADDER
  "ui:"
  "assets:"
  "core:ui"
  "shell:ui core"
  "scores:ui core"
  "game:ui core shell scores"
  "app:ui core shell scores game"
  "app/main.cpp:ui core shell scores game app platform/loop"
  "platform/draw:ui assets"
  "platform/sound:ui assets"
  "platform/desktop:ui"
  "platform/speech:ui"
  "platform/pad:ui"
  "platform/window:ui assets platform/draw"
  "platform/loop:ui assets platform/draw platform/window platform/sound platform/desktop platform/speech platform/pad"
)

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DSRC=<src folder> -DSTAMP=<file> -P IncludeLadder.cmake
  get_filename_component(SRC "${SRC}" ABSOLUTE)
  set(rooms "")
  foreach(entry IN LISTS TIBERLUND_LADDER)
    string(FIND "${entry}" ":" colon)
    string(SUBSTRING "${entry}" 0 ${colon} room)
    math(EXPR rest "${colon} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    list(APPEND rooms "${room}")
    set("allowed_${room}" ${room} ${allowed})
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.inc")
  set(faults "")
  foreach(f IN LISTS files)
    # The file's room: the longest entry that is the file or a folder of it.
    set(room "")
    foreach(r IN LISTS rooms)
      string(LENGTH "${r}" n)
      string(LENGTH "${room}" best)
      if((f STREQUAL r OR f MATCHES "^${r}/") AND n GREATER best)
        set(room "${r}")
      endif()
    endforeach()
    if(room STREQUAL "")
      list(APPEND faults "${f}: in no room of the ladder")
      continue()
    endif()
    file(STRINGS "${SRC}/${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(inc "${CMAKE_MATCH_1}")
        if(NOT inc MATCHES "/")
          continue()  # a generated header beside the build (settings.h)
        endif()
        set(ok FALSE)
        foreach(a IN LISTS "allowed_${room}")
          if(inc MATCHES "^${a}/[^/]+$")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND faults "${f}: includes \"${inc}\", which the room ${room} may not")
        endif()
      elseif(NOT room MATCHES "^(platform/|app/main.cpp$|assets$)" AND
             line MATCHES "#[ \t]*include[ \t]*<(SDL|X11/|png|vorbis|ogg/|fontconfig/|libspeechd|speech-dispatcher/|dbus/)")
        list(APPEND faults "${f}: includes a platform library, which the room ${room} may not")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that climb the rooms' ladder:\n  ${text}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

file(GLOB_RECURSE TIBERLUND_LADDER_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.inc)
set(TIBERLUND_LADDER_STAMP ${CMAKE_BINARY_DIR}/include-ladder.stamp)
add_custom_command(OUTPUT ${TIBERLUND_LADDER_STAMP}
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -DSTAMP=${TIBERLUND_LADDER_STAMP}
    -P ${CMAKE_SOURCE_DIR}/cmake/IncludeLadder.cmake
  DEPENDS ${TIBERLUND_LADDER_FILES} ${CMAKE_SOURCE_DIR}/cmake/IncludeLadder.cmake
  COMMENT "Checking that no include climbs the rooms' ladder"
  VERBATIM)
add_custom_target(include_ladder DEPENDS ${TIBERLUND_LADDER_STAMP})
