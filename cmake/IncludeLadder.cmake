# The rooms of src/ and what each may include. A room is a folder; a file
# belongs to the room of its longest folder. An include of "room/..." or
# <room/...> from a room that may not include it, of a platform library's
# header above the platform, or of anything but the C++ standard library in
# ui, stops the build (the target include_ladder, which every room's library
# waits for). Every room's library sees all of src/ on its include path, so
# this check is what keeps a room to the rooms it may use. The same ladder is
# spelt out by the rooms' libraries and their DEPS in CMakeLists.txt.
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
# Files outside the platform that may include its libraries: the game's
# main(), and the packer that reads the pictures' PNG files at the build.
set(TIBERLUND_LADDER_PLATFORM_FILES "app/main.cpp" "assets/pack_pictures.cpp")
# The rooms that may include nothing but the C++ standard library.
set(TIBERLUND_LADDER_STANDARD_ONLY "ui")
# The headers of the C++ standard library (C++20), the C ones included.
set(TIBERLUND_STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution expected filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex
  typeinfo unordered_map unordered_set utility valarray variant vector version)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  # cmake -DSRC=<src folder> -DSTAMP=<file> -P IncludeLadder.cmake
  get_filename_component(SRC "${SRC}" ABSOLUTE)
  set(rooms "")
  set(tops "")  # the top folders of the rooms: ui, ..., platform
  foreach(entry IN LISTS TIBERLUND_LADDER)
    string(FIND "${entry}" ":" colon)
    string(SUBSTRING "${entry}" 0 ${colon} room)
    math(EXPR rest "${colon} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
    list(APPEND rooms "${room}")
    string(REGEX REPLACE "/.*" "" top "${room}")
    list(APPEND tops "${top}")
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
      if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(inc "${CMAKE_MATCH_2}")
      if(quote STREQUAL "<")
        set(shown "<${inc}>")
      else()
        set(shown "\"${inc}\"")
      endif()
      # A header of one of the project's rooms, however it is included.
      set(own FALSE)
      foreach(top IN LISTS tops)
        if(inc MATCHES "^${top}/")
          set(own TRUE)
        endif()
      endforeach()
      if(quote STREQUAL "\"" AND NOT inc MATCHES "/")
        continue()  # a generated header beside the build (settings.h)
      endif()
      if(own OR quote STREQUAL "\"")
        set(ok FALSE)
        foreach(a IN LISTS "allowed_${room}")
          if(inc MATCHES "^${a}/[^/]+$")
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          list(APPEND faults "${f}: includes ${shown}, which the room ${room} may not")
        endif()
      elseif(room IN_LIST TIBERLUND_LADDER_STANDARD_ONLY)
        if(NOT inc IN_LIST TIBERLUND_STANDARD_HEADERS)
          list(APPEND faults
            "${f}: includes ${shown}, which is not the C++ standard library the room ${room} keeps to")
        endif()
      elseif(NOT room MATCHES "^platform/" AND NOT f IN_LIST TIBERLUND_LADDER_PLATFORM_FILES AND
             inc MATCHES "^(SDL|X11/|png|vorbis|ogg/|fontconfig/|libspeechd|speech-dispatcher/|dbus/|wayland-|xkbcommon/)")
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
