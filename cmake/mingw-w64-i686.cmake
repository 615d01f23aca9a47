# Cross build for Windows (i686) with the mingw-w64 posix-thread compilers.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake ...
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VORLA_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Floats must round as written (to float when stored, double in between). The x87 registers that
# i686 code uses by default keep a float product unrounded across a loop, which changes the palette's
# ramp factors; SSE2 arithmetic rounds as the source says.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
