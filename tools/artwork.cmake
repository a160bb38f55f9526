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
