#pragma once
// The folder that downloads go to: "vextorin" below the temporary folder, created with its
// missing parents. The temporary folder is usually shared, so the folder is opened without
// following a link and used only while it is a real folder of this user that nobody else may
// write to; every later step works relative to the open descriptor, never by its name again.
// When another user holds the shared name (a link, a folder of theirs, a folder others may
// write to), a private folder "vextorin-XXXXXX" of our own below the same temporary folder is
// used instead (one found from an earlier run, else a new one), so nobody can block updates.
#include "platform/unique_fd.h"

#include <string>

namespace vx {

struct DownloadFolder {
    platform::UniqueFd fd;
    std::string path; // for texts and names shown: the folder's path with a trailing separator
};

// Raises FileCreateError for "<temp>vextorin/" when no usable folder can be had.
DownloadFolder PrepareDownloadFolder(const std::string& tempFolder);

// Removes everything inside the open folder (links themselves, never what they point to), so a
// download step never meets a file an earlier run left. The folder is private to this user, so
// nothing can be added meanwhile by others. False when something could not be removed.
bool EmptyFolder(int fd);

// True when the open folder is a folder of the effective user that group and others cannot
// write to.
bool IsPrivateFolder(int fd);

} // namespace vx
