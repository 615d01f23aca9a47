# Cross build for Windows (i686) with the mingw-w64 posix-thread compilers.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VORLA_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floats must round as written (to float when stored, double in between). The x87 registers that
# i686 code uses by default keep a float product unrounded across a loop, which changes the palette's
# ramp factors; SSE2 arithmetic rounds as the source says.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
