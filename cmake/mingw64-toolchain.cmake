# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model: Qt needs it).
# VX_WIN_PREFIX (or the environment variable of the same name) is the dependency prefix that
# scripts/windows-deps fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_vx_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vx_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vx_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vx_triple}-windres)
set(CMAKE_AR /usr/bin/${_vx_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${_vx_triple}-ranlib CACHE FILEPATH "")
if(NOT VX_WIN_PREFIX AND DEFINED ENV{VX_WIN_PREFIX})
  set(VX_WIN_PREFIX $ENV{VX_WIN_PREFIX})
endif()
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VX_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${_vx_triple} ${VX_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
