# The Windows user's package: orvik-panel-windows.zip in the win32 build folder, remade at every
# build — the three DLLs, the aircraft's panel.cfg, the guide and the commit it was built from
# (tools/package-windows.py). The panel.cfg is written by a native build's orvik-panel-cfg (it
# loads the Linux libraries to place every gauge), as the artwork is drawn by a native build.
set(ORVIK_PANEL_CFG "${CMAKE_SOURCE_DIR}/build/x86_64/windows/panel.cfg" CACHE FILEPATH
    "win32 build: the panel.cfg a native build wrote (<native build>/windows/panel.cfg)")
if(NOT EXISTS ${ORVIK_PANEL_CFG})
  message(FATAL_ERROR "The win32 build packs the panel.cfg of a native build, and "
                      "${ORVIK_PANEL_CFG} does not exist: build build/x86_64 first, or set "
                      "ORVIK_PANEL_CFG to another native build's windows/panel.cfg")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ORVIK_WINDOWS_PACKAGE ${CMAKE_BINARY_DIR}/orvik-panel-windows.zip)
add_custom_target(windows_package ALL
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/package-windows.py
          --out ${ORVIK_WINDOWS_PACKAGE} --source ${CMAKE_SOURCE_DIR}
          --dll $<TARGET_FILE:Orvik_Instr> --dll $<TARGET_FILE:Orvik_Engine>
          --dll $<TARGET_FILE:Window_Buttons>
          --panel-cfg ${ORVIK_PANEL_CFG} --guide ${CMAKE_SOURCE_DIR}/docs/windows.md
  DEPENDS Orvik_Instr Orvik_Engine Window_Buttons
  COMMENT "The Windows package orvik-panel-windows.zip"
  VERBATIM)
