# Build rules shared by the project's targets.

include(Resources)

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
# copy of the frame, exporting exactly Linkage and ImportTable. The files of resources/<name>/,
# when that folder exists, are packed into the library as its module resources. In the win32
# build it is <name>.dll instead: its export table comes from cmake/plugin.def, and its
# resources are the DLL's own Windows resources.
#
# TEST_ONLY: a library that only tests load (a fixture). It lands in the calling folder's build
# directory instead, is not one of the project's plugins and packs no resources by itself; pack
# a fixture folder with orvik_plugin_resources(<name> <folder>).
function(orvik_plugin name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  orvik_module_code(${name})
  target_link_libraries(${name} PRIVATE orvik_frame ${ARG_LIBRARIES})
  if(ARG_TEST_ONLY)
    set(output_directory ${CMAKE_CURRENT_BINARY_DIR})
  else()
    set(output_directory ${ORVIK_PLUGIN_DIR})
  endif()
  if(ORVIK_ARCH STREQUAL "win32")
    # Exports exactly as the module-definition file lists them; nothing exported by default.
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
                                             LIBRARY_OUTPUT_DIRECTORY ${output_directory})
    target_link_options(${name} PRIVATE
      ${CMAKE_SOURCE_DIR}/cmake/plugin.def -Wl,--exclude-all-symbols -Wl,--no-undefined
      -s)  # no debugging sections in the DLL the simulator loads
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin.def)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/frame/dll_entry.cpp)
  else()
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
                                             LIBRARY_OUTPUT_DIRECTORY ${output_directory}
                                             BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin.map -Wl,--no-undefined)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin.map)
  endif()
  if(NOT ARG_TEST_ONLY)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/resources/${name})
      orvik_plugin_resources(${name} ${CMAKE_SOURCE_DIR}/resources/${name})
    elseif(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/resources)
      # CMake runs again when the library's resource folder appears.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources)
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVIK_PLUGINS ${name})
  endif()
endfunction()

# A program that drives the gauge libraries (a test, a tool, a benchmark): rebuilt after them.
function(orvik_after_plugins target)
  get_property(plugins GLOBAL PROPERTY ORVIK_PLUGINS)
  if(plugins)
    add_dependencies(${target} ${plugins})
  endif()
endfunction()
