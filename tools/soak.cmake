# orvik-soak: the whole panel flown for a long session with random variables and mouse work,
# printing its resident memory as it goes.
if(TARGET orvik_render)
  add_executable(orvik_soak ${CMAKE_CURRENT_LIST_DIR}/orvik_soak.cpp)
  orvik_warnings(orvik_soak)
  target_include_directories(orvik_soak PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvik_soak PRIVATE orvik_render)
  set_target_properties(orvik_soak PROPERTIES OUTPUT_NAME orvik-soak)
  orvik_after_plugins(orvik_soak)

  # The shortened session runs under the sanitizers only, where a fault it provokes is caught
  # as it happens; the full million updates is a command of its own (README). Its budget: a few
  # minutes under the sanitizers with the whole panel installed (4 s with the 34 gauges of the
  # first libraries, nearly all one-picture buttons; the timeout leaves room for ten times
  # that per gauge on a busy machine).
  if(BUILD_TESTING AND ORVIK_SANITIZE)
    # The first report ends the warm-up. With all 174 gauges installed, resident memory climbs
    # until about update 30 000 and then holds, and AddressSanitizer's quarantine of freed
    # blocks adds a slow climb of its own; a report every 10 000 took that warm-up for 7 %
    # growth. Reports every 25 000 end the warm-up where the climb has flattened.
    # The pictures are drawn after every 50th update: every update's would take the run past
    # the suite's few minutes, and one in fifty still draws each gauge two thousand times.
    add_test(NAME orvik_soak.hundred_thousand_updates
             COMMAND orvik_soak --plugins ${ORVIK_PLUGIN_DIR} --updates 100000
                     --report-every 25000 --render-every 50)
    set_tests_properties(orvik_soak.hundred_thousand_updates PROPERTIES TIMEOUT 900)
  endif()
endif()
