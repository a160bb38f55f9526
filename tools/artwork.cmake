# orvik-artwork: the artwork generator. It draws every bitmap of the aircraft's gauge libraries
# at build time from its recipe table (one recipe file per library or instrument family; add
# a new one to the list below). The gauge libraries' build runs it (cmake/Orvik.cmake), so it
# is built in every build, for the build's own machine.
add_executable(orvik_artwork
  ${CMAKE_CURRENT_LIST_DIR}/artwork/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/layout.cpp
  # Recipes
  ${CMAKE_CURRENT_LIST_DIR}/artwork/air_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/flight_instruments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/clocks_and_radios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/aircraft_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/autopilot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/window_buttons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/engine_dials.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/engine_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artwork/systems.cpp
)
orvik_warnings(orvik_artwork)
target_include_directories(orvik_artwork PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_artwork PRIVATE orvik_render)
set_target_properties(orvik_artwork PROPERTIES OUTPUT_NAME orvik-artwork)

# A library named by a bare file name is the file in the current folder, as on any command line,
# not a library of that name on the system's or the program's search path. The data twin is
# copied under a name of its own, so that no other file of that name could be found.
if(BUILD_TESTING)
  set(bare_name_dir ${CMAKE_CURRENT_BINARY_DIR}/bare-name)
  add_test(NAME orvik_artwork.bare_name_twin
           COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Window_Buttons_data> ${bare_name_dir}/twin.so)
  set_tests_properties(orvik_artwork.bare_name_twin PROPERTIES FIXTURES_SETUP artwork_bare_name)
  add_test(NAME orvik_artwork.opens_a_library_named_by_its_bare_file_name
           COMMAND orvik_artwork --library Window_Buttons --data twin.so --out ${bare_name_dir}/out
           WORKING_DIRECTORY ${bare_name_dir})
  # Run as the build runs the generator: fontconfig keeps its caches to the end.
  set_tests_properties(orvik_artwork.opens_a_library_named_by_its_bare_file_name
                       PROPERTIES FIXTURES_REQUIRED artwork_bare_name
                                  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;ORVIK_SOUND_SINK=none")
endif()
