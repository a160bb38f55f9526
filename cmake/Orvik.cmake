# Build rules shared by the project's targets.

# Project code: warnings are errors.
function(orvik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Code that goes inside a gauge library: no exceptions, no RTTI, hidden symbols.
function(orvik_module_code target)
  orvik_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# A gauge library: <name>.so with no "lib" prefix in the plugins directory, carrying its own
# copy of the frame, exporting exactly Linkage and ImportTable.
function(orvik_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  orvik_module_code(${name})
  target_link_libraries(${name} PRIVATE orvik_frame ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
                                           LIBRARY_OUTPUT_DIRECTORY ${ORVIK_PLUGIN_DIR}
                                           BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin.map -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin.map)
  set_property(GLOBAL APPEND PROPERTY ORVIK_PLUGINS ${name})
endfunction()
