#pragma once
// Folders that members are written into. The destination is the caller's and is taken as it
// stands (symbolic links in it are followed); below it nothing follows a symbolic link, so a
// planted link cannot lead a member out of the destination.
#include "zip/unique_fd.h"

#include <string>
#include <vector>

namespace vx::zip {

// Creates `path` (one trailing "/" ignored) with its missing parents. An existing folder, or a
// creation refused for lack of rights, counts as success; the root and "" are not creatable.
bool CreateFolderPath(std::string path);

// Opens the folder `folders` below the destination `base` ("" is the working folder), creating
// what is missing: `base` by CreateFolderPath, the steps below it one at a time with
// O_NOFOLLOW. Invalid when a step cannot be created or opened, or when the member would land
// directly in the root or in an unnamed folder (base "/" or "" with no folders).
UniqueFd OpenMemberFolder(const std::string& base, const std::vector<std::string>& folders);

// The same below the open folder `dest`, which is used as it is (an own descriptor is returned).
UniqueFd OpenMemberFolderAt(int dest, const std::vector<std::string>& folders);

} // namespace vx::zip
