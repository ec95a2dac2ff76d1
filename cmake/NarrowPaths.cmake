# The program's file names are UTF-8. On Windows, std::filesystem::path and the file streams
# convert a narrow name with the ANSI code page, so "Jürgen" would name another folder; the C
# runtime's narrow calls are refused by platform/narrow_guard_win.h, these by a look at the
# sources on every build. POSIX-only sources (*_posix.cpp) may use them.
#
# As a script (cmake -DSOURCE_DIR=... -DSTAMP=... -P NarrowPaths.cmake) it does the look.
set(VX_NARROW_DIRS app controls platform settings signature transfer zip)
set(VX_NARROW_PATTERN "std::filesystem|#include <filesystem>|#include <fstream>|std::[io]?fstream")

function(vx_narrow_sources out root)
  set(files)
  foreach(dir IN LISTS VX_NARROW_DIRS)
    if(CMAKE_SCRIPT_MODE_FILE)
      file(GLOB_RECURSE found "${root}/${dir}/*.cpp" "${root}/${dir}/*.h")
    else()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${root}/${dir}/*.cpp" "${root}/${dir}/*.h")
    endif()
    list(APPEND files ${found})
  endforeach()
  list(FILTER files EXCLUDE REGEX "_posix\\.cpp$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  vx_narrow_sources(files "${SOURCE_DIR}")
  set(bad)
  foreach(f IN LISTS files)
    file(STRINGS "${f}" lines REGEX "${VX_NARROW_PATTERN}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      string(APPEND bad "\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  if(bad)
    message(FATAL_ERROR "Narrow file names (ANSI code page on Windows); use the POSIX-at calls:${bad}")
  endif()
  file(TOUCH "${STAMP}")
  return()
endif()

vx_narrow_sources(vx_narrow_files "${PROJECT_SOURCE_DIR}")
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/narrow-paths.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSTAMP=${PROJECT_BINARY_DIR}/narrow-paths.stamp -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${vx_narrow_files} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Checking for narrow file names in the program's sources"
  VERBATIM)
add_custom_target(vx_narrow_paths ALL DEPENDS ${PROJECT_BINARY_DIR}/narrow-paths.stamp)
