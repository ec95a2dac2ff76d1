#include "app/download_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path.h"
#include "settings/errors.h"
#include "zip/folder.h"

namespace vx {
namespace {

const char* const kSharedName = "vextorin";
const char* const kPrivatePrefix = "vextorin-";

platform::UniqueFd OpenOwnFolder(int temp, const std::string& name) {
    platform::UniqueFd fd(
        ::openat(temp, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd && !IsPrivateFolder(fd.Get()))
        fd.Reset();
    return fd;
}

// A private folder left by an earlier run that had to fall back, so runs do not pile them up.
std::string FindPrivateFolder(int temp) {
    const int listFd = ::openat(temp, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrivatePrefix, 0) == 0 && OpenOwnFolder(temp, name)) {
            found = name;
            break;
        }
    }
    ::closedir(list);
    return found;
}

std::string NewPrivateName() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return {};
    std::string name = kPrivatePrefix;
    for (unsigned char r : random)
        name += kChars[r % (sizeof kChars - 1)];
    return name;
}

// The names in an open folder (without "." and ".."), read through a descriptor of its own.
std::vector<std::string> NamesIn(int folder) {
    std::vector<std::string> names;
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(list);
    return names;
}

// Sub-folders deeper than this are left (and reported): an archive cannot nest that deep in
// a way that matters, and the recursion stays bounded.
constexpr int kMaxDepth = 64;

bool EmptyFolderAt(int fd, int depth) {
    bool all = true;
    for (const std::string& name : NamesIn(fd)) {
        if (::unlinkat(fd, name.c_str(), 0) == 0)
            continue;
        // A folder (never a link to one: O_NOFOLLOW) is emptied, then removed.
        platform::UniqueFd sub(
            ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const bool emptied = sub && depth < kMaxDepth && EmptyFolderAt(sub.Get(), depth + 1);
        // Let go first: Windows removes no folder that is held open. Removing takes only an
        // empty folder and never follows a link, whatever the name meets by then.
        sub.Reset();
        if (emptied && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0)
            continue;
        all = false;
    }
    return all;
}

} // namespace

bool EmptyFolder(int fd) { return EmptyFolderAt(fd, 0); }

bool IsPrivateFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

DownloadFolder PrepareDownloadFolder(const std::string& tempFolder) {
    const std::string shared = tempFolder + kSharedName + platform::kPathSep;
    // Created with its parents by the same wide-path calls as everything below it.
    if (!tempFolder.empty())
        zip::CreateFolderPath(tempFolder);
    // The temporary folder itself is the user's own choice and taken as it is.
    const platform::UniqueFd temp(
        ::openat(AT_FDCWD, tempFolder.empty() ? "." : tempFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temp)
        throw FileCreateError(shared);

    ::mkdirat(temp.Get(), kSharedName, 0700); // an existing one is checked below, not trusted
    if (platform::UniqueFd fd = OpenOwnFolder(temp.Get(), kSharedName))
        return {std::move(fd), shared};

    std::string name = FindPrivateFolder(temp.Get());
    for (int attempt = 0; name.empty() && attempt < 100; ++attempt) {
        const std::string candidate = NewPrivateName();
        // mkdir never follows a link and fails on any existing name: the folder is new and ours.
        if (!candidate.empty() && ::mkdirat(temp.Get(), candidate.c_str(), 0700) == 0)
            name = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (!name.empty())
        if (platform::UniqueFd fd = OpenOwnFolder(temp.Get(), name))
            return {std::move(fd), tempFolder + name + platform::kPathSep};
    throw FileCreateError(shared);
}

} // namespace vx
