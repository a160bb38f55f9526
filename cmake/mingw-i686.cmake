# Cross build of the gauge libraries as 32-bit Windows DLLs with Debian's MinGW-w64 (package
# g++-mingw-w64-i686), for the simulator's own panel host:
#
#   cmake -S . -B build/win32 -DORVIK_ARCH=win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# The "-posix" compilers: their C++ runtime has the standard threading types that GoogleTest
# needs. Every program and DLL links the C and C++ runtimes and the threading library
# statically (see ORVIK_ARCH=win32 in CMakeLists.txt), so none needs a MinGW DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ORVIK_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ORVIK_MINGW_PREFIX}-gcc-posix)
find_program(CMAKE_CXX_COMPILER NAMES ${ORVIK_MINGW_PREFIX}-g++-posix)
find_program(CMAKE_RC_COMPILER NAMES ${ORVIK_MINGW_PREFIX}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "The win32 build needs MinGW-w64 for i686 (${ORVIK_MINGW_PREFIX}-g++ and "
                      "${ORVIK_MINGW_PREFIX}-windres): run tools/deps.sh")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${ORVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
