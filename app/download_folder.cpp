#include "app/download_folder.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/errors.h"

namespace vx {

std::string PrepareDownloadFolder(const std::string& tempFolder) {
    const std::string folder = tempFolder + "vextorin/";
    std::error_code ec;
    if (!tempFolder.empty())
        std::filesystem::create_directories(tempFolder, ec);
    // Created for this user alone; an existing one is checked before it is trusted.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw FileCreateError(folder);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw FileCreateError(folder);
    return folder;
}

} // namespace vx
