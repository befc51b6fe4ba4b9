# Embeds the solver's table of Cross positions (src/game/solver_table.bin,
# made by tools/solver_table.sh; its bytes are described in
# src/game/solver_table.h) into the game's library, as it is. Only a hint
# reads it: it lies in 64 kB windows of its own (see Assets.cmake), so the
# pages around what a start reads never bring it into memory.
set(SOLVER_TABLE ${CMAKE_SOURCE_DIR}/src/game/solver_table.bin)
set(SOLVER_TABLE_ASM ${CMAKE_BINARY_DIR}/generated/solver_table_data.S)
file(CONFIGURE OUTPUT ${SOLVER_TABLE_ASM} CONTENT
"    .section .rodata.tib_solver_table,\"a\"
    .balign 65536
    .global tib_solver_table
tib_solver_table:
    .incbin \"${SOLVER_TABLE}\"
    .global tib_solver_table_end
tib_solver_table_end:
    .balign 65536
    .section .note.GNU-stack,\"\",@progbits
" @ONLY)
set_source_files_properties(${SOLVER_TABLE_ASM} PROPERTIES OBJECT_DEPENDS ${SOLVER_TABLE})
target_sources(tiberlund_game PRIVATE ${SOLVER_TABLE_ASM})
