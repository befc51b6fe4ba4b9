# Embeds every picture, icon, wave and the window region into the program.
# Each file under assets/ becomes a named byte range, looked up by its path
# relative to assets/ (for example "icon/icon-32.png"); the pictures are
# packed at the build into runs the painter draws without decoding
# (src/assets/packed_picture.h), and those take their place:
# "pictures/skin.png" becomes "pictures/skin.runs". The pictures drawn for
# screens of two and three times the pixel density have the same names under
# pictures@2x/ and pictures@3x/. Read-only data is paged in only where it is
# read, but the kernel maps the cached pages of a whole aligned 64 kB window
# around each page it faults in: so the pictures of each factor lie in 64 kB
# windows of their own.
file(GLOB ASSET_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/icon/*.png
  ${CMAKE_SOURCE_DIR}/assets/sounds/*.wav
  ${CMAKE_SOURCE_DIR}/assets/region.txt)
list(SORT ASSET_FILES)

find_package(PkgConfig REQUIRED)
pkg_check_modules(PACK_DEPS REQUIRED IMPORTED_TARGET libpng)
add_executable(tiberlund_pack_pictures
  ${CMAKE_SOURCE_DIR}/src/assets/pack_pictures.cpp ${CMAKE_SOURCE_DIR}/src/assets/packed_picture.cpp)
target_include_directories(tiberlund_pack_pictures PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tiberlund_pack_pictures PRIVATE PkgConfig::PACK_DEPS)

set(ASSET_GEN ${CMAKE_BINARY_DIR}/generated/assets)
set(PACKED_FILES "")
set(ALIGN_BEFORE "")  # the first file of each group after the first
foreach(folder pictures pictures@2x pictures@3x)
  file(GLOB pngs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/${folder}/*.png)
  list(SORT pngs)
  set(first TRUE)
  foreach(png IN LISTS pngs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${png})
    string(REGEX REPLACE "\\.png$" ".runs" rel "${rel}")
    set(out ${ASSET_GEN}/${rel})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ASSET_GEN}/${folder}
      COMMAND tiberlund_pack_pictures ${png} ${out}
      DEPENDS tiberlund_pack_pictures ${png}
      COMMENT "Packing ${folder}/${rel}" VERBATIM)
    list(APPEND PACKED_FILES ${out})
    if(first AND NOT folder STREQUAL "pictures")
      list(APPEND ALIGN_BEFORE ${out})
    endif()
    set(first FALSE)
  endforeach()
endforeach()
list(APPEND ASSET_FILES ${PACKED_FILES})

set(ASSET_ASM "")
set(ASSET_DECL "")
set(ASSET_TABLE "")
set(ASSET_IDS "")
foreach(f IN LISTS ASSET_FILES)
  string(FIND "${f}" "${ASSET_GEN}/" generated)
  if(generated EQUAL 0)
    file(RELATIVE_PATH rel ${ASSET_GEN} ${f})
  else()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${f})
  endif()
  string(MAKE_C_IDENTIFIER "${rel}" id)
  if(id IN_LIST ASSET_IDS)
    message(FATAL_ERROR "assets/${rel}: its symbol ${id} is taken by another file")
  endif()
  list(APPEND ASSET_IDS ${id})
  set(align 16)
  if(f IN_LIST ALIGN_BEFORE)
    set(align 65536)  # the first file of a group of its own
  endif()
  string(APPEND ASSET_ASM
    "    .section .rodata.tib_asset_${id},\"a\"\n"
    "    .balign ${align}\n"
    "    .global tib_asset_${id}\n"
    "tib_asset_${id}:\n"
    "    .incbin \"${f}\"\n"
    "    .global tib_asset_${id}_end\n"
    "tib_asset_${id}_end:\n"
    "    .byte 0\n")
  string(APPEND ASSET_DECL
    "extern \"C\" const unsigned char tib_asset_${id}[];\n"
    "extern \"C\" const unsigned char tib_asset_${id}_end[];\n")
  string(APPEND ASSET_TABLE "    {\"${rel}\", tib_asset_${id}, tib_asset_${id}_end},\n")
endforeach()
string(APPEND ASSET_ASM "    .balign 65536\n")  # what follows starts a window of its own
string(APPEND ASSET_ASM "    .section .note.GNU-stack,\"\",@progbits\n")

file(CONFIGURE OUTPUT ${ASSET_GEN}/assets_data.S CONTENT "${ASSET_ASM}" @ONLY)
file(CONFIGURE OUTPUT ${ASSET_GEN}/assets_table.cpp CONTENT
"#include \"assets/assets.h\"
#include <algorithm>
#include <cctype>
${ASSET_DECL}
namespace assets {
namespace {
const Asset kAssets[] = {
${ASSET_TABLE}    {nullptr, nullptr, nullptr},
};
}  // namespace
std::span<const Asset> all() { return {kAssets, sizeof(kAssets) / sizeof(kAssets[0]) - 1}; }
}  // namespace assets
" @ONLY)
set_source_files_properties(${ASSET_GEN}/assets_data.S PROPERTIES OBJECT_DEPENDS "${ASSET_FILES}")

add_library(tiberlund_assets STATIC
  ${ASSET_GEN}/assets_data.S ${ASSET_GEN}/assets_table.cpp ${CMAKE_SOURCE_DIR}/src/assets/assets.cpp
  ${CMAKE_SOURCE_DIR}/src/assets/packed_picture.cpp)
target_include_directories(tiberlund_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
