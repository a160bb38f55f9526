# held_var_pictures.cmake — orvik-render draws a gauge at the --var value given, even for a
# variable the stand-in simulator derives at every update: the left generator's flow indicator
# reads the engine-1 bus volts (761), which the simulator sets from the generator switch (565).
#
#   cmake -DTOOL=orvik-render -DPLUGINS=DIR -DPANEL=orvik.panel -DOUT=DIR -P held_var_pictures.cmake
#
# Four pictures: 761 at 0 and at 28 alone, and the same on the default panel's state, whose
# generators are on (so the simulator alone would give 28 V, and with nothing set 0 V).
file(MAKE_DIRECTORY "${OUT}")
set(gauge "Orvik_Engine!Annunciator_Gen_Left")
foreach(case "0;0" "28;28" "panel-0;0" "panel-28;28")
  list(GET case 0 name)
  list(GET case 1 volts)
  set(args "${gauge}" --plugins "${PLUGINS}" --var "761=${volts}" -o "${OUT}/gen-${name}.png")
  if(name MATCHES "^panel")
    list(APPEND args --panel "${PANEL}")
  endif()
  execute_process(COMMAND "${TOOL}" ${args} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orvik-render ${args} failed (${rc}): ${err}")
  endif()
  file(SHA256 "${OUT}/gen-${name}.png" sum_${name})
endforeach()

if(sum_0 STREQUAL sum_28)
  message(FATAL_ERROR "761=0 and 761=28 drew the same picture of the generator lamp")
endif()
if(NOT sum_panel-0 STREQUAL sum_0)
  message(FATAL_ERROR "on the panel's state, 761=0 drew another picture than 761=0 alone: the simulator changed it")
endif()
if(NOT sum_panel-28 STREQUAL sum_28)
  message(FATAL_ERROR "on the panel's state, 761=28 drew another picture than 761=28 alone")
endif()
message(STATUS "the generator lamp's two pictures follow --var 761")
