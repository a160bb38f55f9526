# gauge-resources: lists and extracts the module resources packed into a gauge library. It reads
# the library file itself, so a library whose own dependencies are missing still lists.
add_executable(gauge-resources ${CMAKE_CURRENT_LIST_DIR}/gauge_resources.cpp)
orvik_warnings(gauge-resources)
target_include_directories(gauge-resources PRIVATE ${CMAKE_SOURCE_DIR})
