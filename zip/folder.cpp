#include "zip/folder.h"

#include "platform/path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace vx::zip {
namespace {

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Access denied counts as created: whether the folder is usable shows when the file is opened.
bool MakeFolder(const std::string& path) {
    return ::mkdirat(AT_FDCWD, path.c_str(), 0777) == 0 || errno == EACCES || errno == EPERM;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

bool CreateFolderPath(std::string path) {
    if (platform::EndsWithPathSep(path))
        path.pop_back();
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    // Each round creates at least one missing level, so the walk ends even when a parent keeps
    // answering "access denied" without the folder becoming creatable.
    const auto rounds = std::count_if(path.begin(), path.end(), platform::IsPlatformPathSep) + 1;
    for (long round = 0; round < rounds; ++round) {
        if (MakeFolder(path))
            return true;
        std::string parent = path;
        for (;;) {
            const auto cut = parent.find_last_of(platform::kPathSeps);
            if (cut == std::string::npos || cut == 0)
                return false; // no parent left, or only the root, which cannot be created
            parent.resize(cut);
            if (MakeFolder(parent))
                break;
        }
    }
    return false;
}

UniqueFd OpenMemberFolder(const std::string& base, const std::vector<std::string>& folders) {
    std::string dest = base;
    if (platform::EndsWithPathSep(dest))
        dest.pop_back();
    const bool driveRoot = platform::IsBareDrive(dest); // a root, like "/"
    if ((dest.empty() || driveRoot) && folders.empty())
        return {};
    UniqueFd dir;
    if (dest.empty() || driveRoot) {
        const std::string root = driveRoot ? dest + platform::kPathSep : std::string("/");
        dir.Reset(::openat(AT_FDCWD, base.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    } else {
        if (!CreateFolderPath(dest))
            return {};
        dir.Reset(::openat(AT_FDCWD, dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!dir)
        return {};
    return OpenMemberFolderAt(dir.Get(), folders);
}

UniqueFd OpenMemberFolderAt(int dest, const std::vector<std::string>& folders) {
    UniqueFd dir(::fcntl(dest, F_DUPFD_CLOEXEC, 0));
    for (const auto& step : folders) {
        if (!dir)
            return {};
        int next = ::openat(dir.Get(), step.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(dir.Get(), step.c_str(), 0777) != 0 && errno != EEXIST)
                return {};
            next = ::openat(dir.Get(), step.c_str(), kFolderFlags);
        }
        dir.Reset(next);
    }
    return dir;
}

} // namespace vx::zip
