# orvik-panel-cfg: the default panel as the simulator's panel.cfg. Every native build writes it
# to <build>/windows/panel.cfg, which the win32 build packs beside the DLLs.
add_executable(orvik_panel_cfg_tool ${CMAKE_CURRENT_LIST_DIR}/orvik_panel_cfg.cpp)
orvik_warnings(orvik_panel_cfg_tool)
target_include_directories(orvik_panel_cfg_tool PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(orvik_panel_cfg_tool PRIVATE orvik_panelcfg)
set_target_properties(orvik_panel_cfg_tool PROPERTIES OUTPUT_NAME orvik-panel-cfg)
target_compile_definitions(orvik_panel_cfg_tool PRIVATE
  ORVIK_PANEL_FILE="${CMAKE_SOURCE_DIR}/resources/panel/orvik.panel")
orvik_after_plugins(orvik_panel_cfg_tool)

set(panel_file ${CMAKE_SOURCE_DIR}/resources/panel/orvik.panel)
set(sim_panel_cfg ${CMAKE_BINARY_DIR}/windows/panel.cfg)
add_custom_command(OUTPUT ${sim_panel_cfg}
                   COMMAND orvik_panel_cfg_tool --panel ${panel_file} --plugins ${ORVIK_PLUGIN_DIR}
                           -o ${sim_panel_cfg}
                   DEPENDS orvik_panel_cfg_tool ${panel_file}
                   COMMENT "The simulator's panel.cfg of the default panel")
add_custom_target(sim_panel_cfg ALL DEPENDS ${sim_panel_cfg})

if(BUILD_TESTING)
  add_test(NAME orvik_panel_cfg.names_a_bad_panel_file
           COMMAND orvik_panel_cfg_tool --panel ${CMAKE_CURRENT_BINARY_DIR}/no-such.panel
                   --plugins ${ORVIK_PLUGIN_DIR})
  set_tests_properties(orvik_panel_cfg.names_a_bad_panel_file PROPERTIES
    PASS_REGULAR_EXPRESSION "orvik-panel-cfg: .*no-such.panel")
endif()
