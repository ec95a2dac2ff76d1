#pragma once
// The folder that downloads go to: "vextorin/" below the temporary folder, created with its
// missing parents. As the temporary folder is usually shared, the download folder must be a
// real folder (no symbolic link), belong to this user and not be writable by others; otherwise
// a FileCreateError is raised and nothing is written there.
#include <string>

namespace vx {

std::string PrepareDownloadFolder(const std::string& tempFolder);

} // namespace vx
