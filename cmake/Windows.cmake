# Settings of the Windows cross-build (cmake/mingw64-toolchain.cmake, scripts/build-windows).
# Resource scripts (manifest, icon, version) are compiled with windres.
enable_language(RC)
# Benchmarks, fuzz targets and ISA-L are Linux-only; the tests run under wine.
set(VX_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(VX_WITH_ISAL OFF CACHE BOOL "" FORCE)
set(VX_FUZZ OFF CACHE BOOL "" FORCE)

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00
  _FILE_OFFSET_BITS=64)
# The POSIX file calls the Qt-free code is written with (openat, renameat, pread, ...) come from
# our Windows implementation of them, declared in this header.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/platform/posix_at_win.h>")
# The C runtime's narrow file calls are marked deprecated there (they read names in the ANSI code
# page); using one fails the build, with or without VX_WERROR.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Werror=deprecated-declarations>")
# POSIX headers that mingw-w64 lacks, each pointing at those calls.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/platform/win_include)
# GCC 12 for mingw warns falsely under -O2: on "text" + std::string temporaries (-Wrestrict
# checks a path the string code never takes) and on tables of aggregates holding strings
# (-Wmaybe-uninitialized). The Linux build, with the same sources, has neither warning.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict;-Wno-maybe-uninitialized>")

# Tests are Windows programs: ctest runs them with wine (scripts/wine-run picks the prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR env VX_WIN_PREFIX=${VX_WIN_PREFIX} ${PROJECT_SOURCE_DIR}/scripts/wine-run)

# GoogleTest from Debian's source copy, cross-built with the rest.
macro(vx_windows_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own files use the narrow calls for its output files; not ours to change.
  target_compile_options(gtest PRIVATE -Wno-deprecated-declarations)
  target_compile_options(gtest_main PRIVATE -Wno-deprecated-declarations)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endmacro()
