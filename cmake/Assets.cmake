# Embeds every picture, icon, wave and the window region into the program.
# Each file under assets/ becomes a named byte range, looked up by its path
# relative to assets/ (for example "pictures/skin.png"). The pictures drawn
# for screens of two and three times the pixel density have the same names
# under pictures@2x/ and pictures@3x/. Read-only data is paged in only where
# it is read, but the kernel maps the cached pages of a whole aligned 64 kB
# window around each page it faults in: so the pictures of the other factors
# lie after everything else, in 64 kB windows of their own, and the files a
# start at 1x reads never bring them into memory.
file(GLOB ASSET_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/pictures/*.png
  ${CMAKE_SOURCE_DIR}/assets/icon/*.png
  ${CMAKE_SOURCE_DIR}/assets/sounds/*.wav
  ${CMAKE_SOURCE_DIR}/assets/region.txt)
file(GLOB SCALED_ASSET_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/pictures@2x/*.png
  ${CMAKE_SOURCE_DIR}/assets/pictures@3x/*.png)
list(SORT ASSET_FILES)
list(SORT SCALED_ASSET_FILES)
list(LENGTH ASSET_FILES ASSET_UNSCALED_COUNT)
list(APPEND ASSET_FILES ${SCALED_ASSET_FILES})

set(ASSET_ASM "")
set(ASSET_DECL "")
set(ASSET_TABLE "")
set(ASSET_IDS "")
set(ASSET_INDEX 0)
foreach(f IN LISTS ASSET_FILES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets ${f})
  string(MAKE_C_IDENTIFIER "${rel}" id)
  if(id IN_LIST ASSET_IDS)
    message(FATAL_ERROR "assets/${rel}: its symbol ${id} is taken by another file")
  endif()
  list(APPEND ASSET_IDS ${id})
  set(align 16)
  if(ASSET_INDEX EQUAL ASSET_UNSCALED_COUNT)
    set(align 65536)  # the first picture of another factor
  endif()
  math(EXPR ASSET_INDEX "${ASSET_INDEX} + 1")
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
if(SCALED_ASSET_FILES)
  string(APPEND ASSET_ASM "    .balign 65536\n")  # what follows starts a window of its own
endif()
string(APPEND ASSET_ASM "    .section .note.GNU-stack,\"\",@progbits\n")

set(ASSET_GEN ${CMAKE_BINARY_DIR}/generated/assets)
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
  ${ASSET_GEN}/assets_data.S ${ASSET_GEN}/assets_table.cpp ${CMAKE_SOURCE_DIR}/src/assets/assets.cpp)
target_include_directories(tiberlund_assets PUBLIC ${CMAKE_SOURCE_DIR}/src)
