# orvik-render: pictures of one gauge or of the whole configured panel (the main job's pictures).
add_executable(orvik_render_tool ${CMAKE_CURRENT_LIST_DIR}/orvik_render.cpp)
orvik_warnings(orvik_render_tool)
target_include_directories(orvik_render_tool PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_render_tool PRIVATE orvik_render)
set_target_properties(orvik_render_tool PROPERTIES OUTPUT_NAME orvik-render)
orvik_after_plugins(orvik_render_tool)

if(BUILD_TESTING)
  set(panel_file ${CMAKE_SOURCE_DIR}/resources/panel/orvik.panel)
  add_test(NAME orvik_render.draws_the_default_panel
           COMMAND orvik_render_tool --panel ${panel_file} --plugins ${ORVIK_PLUGIN_DIR}
                   --updates 2 --out ${CMAKE_CURRENT_BINARY_DIR}/panel-pictures)
  set_tests_properties(orvik_render.draws_the_default_panel PROPERTIES
    PASS_REGULAR_EXPRESSION "the panel's pictures are in")
  add_test(NAME orvik_render.names_an_unknown_gauge
           COMMAND orvik_render_tool Orvik_Instr!Nonesuch --plugins ${ORVIK_PLUGIN_DIR} -o x.png)
  set_tests_properties(orvik_render.names_an_unknown_gauge PROPERTIES
    PASS_REGULAR_EXPRESSION "has no gauge \"Nonesuch\"")
  add_test(NAME orvik_render.draws_a_gauge_at_the_values_given
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:orvik_render_tool> -DPLUGINS=${ORVIK_PLUGIN_DIR}
                   -DPANEL=${panel_file} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/held-var-pictures
                   -P ${CMAKE_SOURCE_DIR}/tests/render/held_var_pictures.cmake)
  add_test(NAME orvik_render.refuses_a_bad_command_line COMMAND orvik_render_tool --width ten)
  set_tests_properties(orvik_render.refuses_a_bad_command_line PROPERTIES
    PASS_REGULAR_EXPRESSION "--width: 'ten' is not a whole number")
endif()
