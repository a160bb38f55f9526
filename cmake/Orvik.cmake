# Build rules shared by the project's targets.

include(Resources)

# Project code: warnings are errors. The fuzz build leaves them warnings: it compiles the same
# code with clang, whose -Wall warns of more than GCC's (an unused constant), and it is there to
# fuzz; the GCC builds hold every warning to an error.
function(orvik_warnings target)
  if(ORVIK_FUZZ)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

# Code that goes inside a gauge library: no exceptions, no RTTI, hidden symbols.
function(orvik_module_code target)
  orvik_warnings(${target})
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The aircraft's gauge libraries, whose bitmaps the artwork generator (tools/artwork/) draws at
# build time.
set(ORVIK_ARTWORK_LIBRARIES Orvik_Instr Orvik_Engine Window_Buttons)

# The properties every gauge library file has: <name>.so, no "lib" prefix, exactly Linkage and
# ImportTable exported.
function(orvik_plugin_file target output_directory)
  orvik_module_code(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so"
                                             LIBRARY_OUTPUT_DIRECTORY ${output_directory})
  target_link_options(${target} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin.map)
  if(NOT ORVIK_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin.map)
endfunction()

# A gauge library: <name>.so with no "lib" prefix in the plugins directory, carrying its own
# copy of the frame, exporting exactly Linkage and ImportTable. The files of resources/<name>/,
# when that folder exists, are packed into the library as its module resources; for the
# aircraft's libraries (ORVIK_ARTWORK_LIBRARIES) so are the bitmaps the artwork generator draws.
# In the win32 build it is <name>.dll instead (orvik_plugin_dll below).
#
# The sources compile once (<name>_objects). An aircraft library is linked twice from them:
# <name>_data, without resources, in <build>/artwork/data/, is what the artwork generator loads
# to read the gauges' own calibrations, positions and sizes; then <name> itself with the
# generated bitmaps packed in.
#
# TEST_ONLY: a library that only tests load (a fixture). It lands in the calling folder's build
# directory instead, is not one of the project's plugins and packs no resources by itself; pack
# a fixture folder with orvik_plugin_resources(<name> <folder>).
function(orvik_plugin name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBRARIES" ${ARGN})
  if(ORVIK_ARCH STREQUAL "win32")
    orvik_plugin_dll(${name} ${ARGN})
    return()
  endif()
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  orvik_module_code(${name}_objects)
  target_link_libraries(${name}_objects PRIVATE orvik_frame ${ARG_LIBRARIES})
  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE orvik_frame ${ARG_LIBRARIES})
  if(ARG_TEST_ONLY)
    set(output_directory ${CMAKE_CURRENT_BINARY_DIR})
  else()
    set(output_directory ${ORVIK_PLUGIN_DIR})
  endif()
  orvik_plugin_file(${name} ${output_directory})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  if(ARG_TEST_ONLY)
    return()
  endif()

  set(folder ${CMAKE_SOURCE_DIR}/resources/${name})
  if(name IN_LIST ORVIK_ARTWORK_LIBRARIES)
    add_library(${name}_data MODULE $<TARGET_OBJECTS:${name}_objects>)
    target_link_libraries(${name}_data PRIVATE orvik_frame ${ARG_LIBRARIES})
    orvik_plugin_file(${name}_data ${CMAKE_BINARY_DIR}/artwork/data)
    set_target_properties(${name}_data PROPERTIES OUTPUT_NAME ${name}
                                                  BUILD_RPATH "${ORVIK_PLUGIN_DIR}")
    orvik_plugin_artwork(${name} ${folder})
  elseif(IS_DIRECTORY ${folder})
    orvik_plugin_resources(${name} ${folder})
  endif()
  if(NOT IS_DIRECTORY ${folder} AND IS_DIRECTORY ${CMAKE_SOURCE_DIR}/resources)
    # CMake runs again when the library's resource folder appears.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources)
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVIK_PLUGINS ${name})
endfunction()

# orvik_plugin_artwork(<name> <folder>)
# At build time: the artwork generator draws every bitmap of <name> into <build>/artwork/<name>/
# from the data library <name>_data, then cmake/PackResources.cmake packs those bitmaps and the
# files of <folder> (when it exists) into one resource note of <name>.
function(orvik_plugin_artwork name folder)
  set(generated ${CMAKE_BINARY_DIR}/artwork/${name})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.s)
  set(folders ${generated})
  set(files "")
  if(IS_DIRECTORY ${folder})
    orvik_resource_manifest("${folder}" entries error)
    if(error)
      message(FATAL_ERROR "${name}: ${error}")
    endif()
    list(PREPEND folders ${folder})
    orvik_resource_files("${entries}" files)
  endif()
  string(REPLACE ";" "|" folder_list "${folders}")
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ORVIK_SOUND_SINK=none
            $<TARGET_FILE:orvik_artwork> --library ${name} --data $<TARGET_FILE:${name}_data>
            --panel ${CMAKE_SOURCE_DIR}/resources/panel/orvik.panel --out ${generated}
    COMMAND ${CMAKE_COMMAND} "-DFOLDERS=${folder_list}" -DOUTPUT=${output}
            "-DDESCRIPTION=The resources of ${name}."
            -P ${CMAKE_SOURCE_DIR}/cmake/PackResources.cmake
    DEPENDS orvik_artwork ${name}_data ${files} ${CMAKE_SOURCE_DIR}/cmake/PackResources.cmake
            ${CMAKE_SOURCE_DIR}/resources/panel/orvik.panel
            ${CMAKE_SOURCE_DIR}/cmake/Resources.cmake
    COMMENT "Drawing the bitmaps of ${name}"
    VERBATIM)
  target_sources(${name} PRIVATE ${output})
endfunction()

# The artwork of the win32 build: the generator is a Linux program that loads the gauge data
# into the stand-in host, so the DLLs carry the bitmaps a native build drew (the test command
# builds build/x86_64 first).
set(ORVIK_ARTWORK_DIR "${CMAKE_SOURCE_DIR}/build/x86_64/artwork" CACHE PATH
    "win32 build: where a native build's artwork generator drew the libraries' bitmaps")

# orvik_plugin_dll(<name> [TEST_ONLY] SOURCES ... LIBRARIES ...)
# The win32 form of a gauge library: <name>.dll, its export table from cmake/plugin.def, its
# resources (the files of resources/<name>/ and, for the aircraft's libraries, the bitmaps in
# ORVIK_ARTWORK_DIR/<name>/) compiled by windres as the DLL's own Windows resources.
function(orvik_plugin_dll name)
  cmake_parse_arguments(ARG "TEST_ONLY" "" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  orvik_module_code(${name})
  target_link_libraries(${name} PRIVATE orvik_frame ${ARG_LIBRARIES})
  if(ARG_TEST_ONLY)
    set(output_directory ${CMAKE_CURRENT_BINARY_DIR})
  else()
    set(output_directory ${ORVIK_PLUGIN_DIR})
  endif()
  # Exports exactly as the module-definition file lists them; nothing exported by default.
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
                                           LIBRARY_OUTPUT_DIRECTORY ${output_directory})
  target_link_options(${name} PRIVATE
    ${CMAKE_SOURCE_DIR}/cmake/plugin.def -Wl,--exclude-all-symbols -Wl,--no-undefined
    -s)  # no debugging sections in the DLL the simulator loads
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/plugin.def)
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/frame/dll_entry.cpp)
  if(ARG_TEST_ONLY)
    return()
  endif()

  set(folders "")
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/resources/${name})
    list(APPEND folders ${CMAKE_SOURCE_DIR}/resources/${name})
  elseif(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/resources)
    # CMake runs again when the library's resource folder appears.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources)
  endif()
  if(name IN_LIST ORVIK_ARTWORK_LIBRARIES)
    set(drawn ${ORVIK_ARTWORK_DIR}/${name})
    if(NOT IS_DIRECTORY ${drawn})
      message(FATAL_ERROR "${name}.dll: no bitmaps in ${drawn}. They are drawn by a native "
                          "build's artwork generator: build build/x86_64 first, or set "
                          "ORVIK_ARTWORK_DIR to another native build's artwork folder")
    endif()
    list(APPEND folders ${drawn})
    # CMake runs again when the native build draws a picture more or less.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${drawn})
  endif()
  if(folders)
    orvik_resource_folders("${folders}" entries)
    orvik_attach_resources(${name} "${entries}")
  endif()
  set_property(TARGET ${name} PROPERTY ORVIK_RESOURCE_FOLDERS "${folders}")
  set_property(GLOBAL APPEND PROPERTY ORVIK_PLUGINS ${name})
endfunction()

# A program that drives the gauge libraries (a test, a tool, a benchmark): rebuilt after them.
function(orvik_after_plugins target)
  get_property(plugins GLOBAL PROPERTY ORVIK_PLUGINS)
  if(plugins)
    add_dependencies(${target} ${plugins})
  endif()
endfunction()
