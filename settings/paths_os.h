#pragma once
// The platform half of settings/paths.cpp (paths_posix.cpp, paths_win.cpp).
#include <string>

namespace vx::os {

// The root of the program's drive (POSIX: its mount point), with a trailing separator.
std::string ProgramDriveRoot();
// Drive `upper` ("A" to "Z") exists and answers a size query.
bool DriveExists(char upper);
// `native` is a folder the process may make its current directory.
bool FolderEnterable(const std::string& native);

} // namespace vx::os
