# held_var_pictures.cmake — orvik-render draws a gauge at the --var value given, even for a
# variable the stand-in simulator derives at every update: the left generator's flow indicator
# reads the engine-1 bus volts (761), which the simulator sets from the generator switch (565).
#
#   cmake -DTOOL=orvik-render -DPLUGINS=DIR -DPANEL=orvik.panel -DOUT=DIR -P held_var_pictures.cmake
#
# Four pictures: 761 at 0 and at 28 alone, and the same on the default panel's state, whose
# generators are on (so the simulator alone would give 28 V, and with nothing set 0 V); then the
# gear lamps, lit by the bus.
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

# A lamp the electrical supply powers shows the values given too: the battery is on unless a
# --var switches it off, when the dead bus darkens the gear's green arrows.
set(gauge "Orvik_Instr!Gear_Lamps")
foreach(case "up;0;1" "down;16383;1" "dark;16383;0")
  list(GET case 0 name)
  list(GET case 1 legs)
  list(GET case 2 battery)
  execute_process(COMMAND "${TOOL}" "${gauge}" --plugins "${PLUGINS}" --var "332=${legs}"
                          --var "333=${legs}" --var "334=${legs}" --var "364=${battery}"
                          -o "${OUT}/gear-${name}.png"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orvik-render ${gauge} (${name}) failed (${rc}): ${err}")
  endif()
  file(SHA256 "${OUT}/gear-${name}.png" gear_${name})
endforeach()
execute_process(COMMAND "${TOOL}" "${gauge}" --plugins "${PLUGINS}" --var "332=16383"
                        --var "333=16383" --var "334=16383" -o "${OUT}/gear-given.png"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
file(SHA256 "${OUT}/gear-given.png" gear_given)
if(gear_up STREQUAL gear_down)
  message(FATAL_ERROR "the gear lamps drew the legs down as up: the lamps were not powered")
endif()
if(NOT gear_given STREQUAL gear_down)
  message(FATAL_ERROR "with no battery setting given the gear lamps were not lit")
endif()
if(NOT gear_dark STREQUAL gear_up)
  message(FATAL_ERROR "with the battery off the gear's green arrows still lit")
endif()
message(STATUS "the gear lamps follow the legs with the battery on, and go dark with it off")
