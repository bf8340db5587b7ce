# korvane_add_asset_table(<target> INPUT <folder> FUNCTION <name> [DEPENDS <targets or files>...])
#
# Makes the static library <target> holding the files of <folder> as an embedded asset
# table, reached through `const korvane::fw::EmbeddedAssets& <name>()`. The generator walks
# the folder itself (names with blanks or "&" never pass through CMake) and writes a depfile
# listing every file and folder it read, so the table is rebuilt when any of them changes.
find_program(KORVANE_NODE node REQUIRED)
set(KORVANE_GEN_ASSETS ${CMAKE_CURRENT_LIST_DIR}/gen-assets.mjs CACHE INTERNAL "")
set(KORVANE_ASSET_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/asset_table.cpp.in CACHE INTERNAL "")

function(korvane_add_asset_table target)
  cmake_parse_arguments(ARG "" "INPUT;FUNCTION" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(KORVANE_SYMBOL ${ARG_FUNCTION})
  set(KORVANE_FUNCTION ${ARG_FUNCTION})
  set(KORVANE_BLOB ${out}/assets.bin)
  set(KORVANE_INDEX ${out}/assets_index.inc)
  configure_file(${KORVANE_ASSET_TEMPLATE} ${out}/asset_table.cpp @ONLY)
  add_custom_command(
    OUTPUT ${out}/assets_index.inc ${out}/assets.bin
    COMMAND ${KORVANE_NODE} ${KORVANE_GEN_ASSETS} ${ARG_INPUT} ${out} ${out}/assets.d
    DEPENDS ${KORVANE_GEN_ASSETS} ${ARG_DEPENDS}
    DEPFILE ${out}/assets.d
    COMMENT "Embedding the files of ${ARG_INPUT}"
    VERBATIM)
  add_library(${target} STATIC ${out}/asset_table.cpp ${out}/assets_index.inc)
  set_source_files_properties(${out}/asset_table.cpp PROPERTIES
    OBJECT_DEPENDS "${out}/assets.bin;${out}/assets_index.inc")
  target_link_libraries(${target} PUBLIC korvane_fw_pure)
endfunction()
