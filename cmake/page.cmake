# The page's files as the program embeds them (target korvane_page_assets):
#  - -DKORVANE_ASSETS_DIR=<folder>: that folder, as it is;
#  - else, with KORVANE_BUILD_PAGE and ui/package.json: the page build (npm run build, output
#    ui/dist/), after the WebAssembly codec when the codec folder defines korvane_wasm;
#  - else an already built ui/dist/, or the placeholder page in ui/placeholder/.
set(KORVANE_ASSETS_DIR "" CACHE PATH "Embed this folder instead of building the page")
set(_ui ${CMAKE_SOURCE_DIR}/ui)

if(KORVANE_ASSETS_DIR)
  korvane_add_asset_table(korvane_page_assets INPUT ${KORVANE_ASSETS_DIR}
    FUNCTION korvane_page_assets)
elseif(KORVANE_BUILD_PAGE AND EXISTS ${_ui}/package.json)
  find_program(KORVANE_NPM npm REQUIRED)
  file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
    ${_ui}/src/* ${_ui}/public/* ${_ui}/scripts/* ${_ui}/index.html ${_ui}/package.json
    ${_ui}/package-lock.json ${_ui}/vite.config.* ${_ui}/tailwind.config.* ${_ui}/postcss.config.*)
  # The icon folder is written by the page build itself (from node_modules).
  list(FILTER _page_sources EXCLUDE REGEX "/ui/public/icons/")
  set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/korvane_page_build.stamp)
  add_custom_command(
    OUTPUT ${_stamp}
    COMMAND ${KORVANE_NPM} run build
    COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
    WORKING_DIRECTORY ${_ui}
    DEPENDS ${_page_sources}
    COMMENT "Building the page (npm run build)"
    VERBATIM)
  add_custom_target(korvane_page_build DEPENDS ${_stamp})
  if(TARGET korvane_wasm)
    add_dependencies(korvane_page_build korvane_wasm)
  endif()
  korvane_add_asset_table(korvane_page_assets INPUT ${_ui}/dist
    FUNCTION korvane_page_assets DEPENDS ${_stamp})
  add_dependencies(korvane_page_assets korvane_page_build)
elseif(EXISTS ${_ui}/dist/index.html)
  korvane_add_asset_table(korvane_page_assets INPUT ${_ui}/dist FUNCTION korvane_page_assets)
elseif(EXISTS ${_ui}/placeholder/index.html)
  korvane_add_asset_table(korvane_page_assets INPUT ${_ui}/placeholder
    FUNCTION korvane_page_assets)
else()
  message(FATAL_ERROR "No page to embed: configure with -DKORVANE_BUILD_PAGE=ON (needs "
    "ui/package.json) or -DKORVANE_ASSETS_DIR=<folder>.")
endif()
