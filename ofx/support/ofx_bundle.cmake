# quenatix_add_ofx_bundle(TARGET NAME <name> OUTPUT_DIRECTORY <dir> SOURCES <files...> [LIBS <libs...>])
# Builds <dir>/<name>.ofx.bundle/Contents/Linux-x86-64/<name>.ofx from the sources, our OpenFX API layer
# (which holds the entry points) and the LIBS. The binary exports the two entry points and nothing else.
set(QUENATIX_OFX_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/ofx_exports.map)

function(quenatix_add_ofx_bundle target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE quenatix_ofx_api ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".ofx"
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.ofx.bundle/Contents/Linux-x86-64
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${QUENATIX_OFX_EXPORTS_MAP})
  # The entry points live in the API layer's library: -u pulls them in, the version script keeps only them.
  target_link_options(${target} PRIVATE
    -Wl,-u,OfxGetPlugin -Wl,-u,OfxGetNumberOfPlugins
    -Wl,--version-script=${QUENATIX_OFX_EXPORTS_MAP})
  if(NOT QUENATIX_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
