# orvik-soak: the whole panel flown for a long session with random variables and mouse work,
# printing its resident memory as it goes.
if(TARGET orvik_host)
  add_executable(orvik_soak ${CMAKE_CURRENT_LIST_DIR}/orvik_soak.cpp)
  orvik_warnings(orvik_soak)
  target_include_directories(orvik_soak PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvik_soak PRIVATE orvik_host)
  set_target_properties(orvik_soak PROPERTIES OUTPUT_NAME orvik-soak)
  orvik_after_plugins(orvik_soak)

  # The shortened session runs under the sanitizers only, where a fault it provokes is caught
  # as it happens; the full million updates is a command of its own (README). Its budget: a few
  # minutes under the sanitizers with the whole panel installed (4 s with the 34 gauges of the
  # first libraries, nearly all one-picture buttons; the timeout leaves room for ten times
  # that per gauge on a busy machine). The first report ends the warm-up: with the whole panel
  # the resident memory still climbs for the first 30 000 or so updates, then holds flat.
  if(BUILD_TESTING AND ORVIK_SANITIZE)
    add_test(NAME orvik_soak.hundred_thousand_updates
             COMMAND orvik_soak --plugins ${ORVIK_PLUGIN_DIR} --updates 100000
                     --report-every 33000)
    set_tests_properties(orvik_soak.hundred_thousand_updates PROPERTIES TIMEOUT 900)
  endif()
endif()
