#include "zip/target_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::zip {
namespace {

bool IsRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// O_NONBLOCK keeps a planted FIFO from blocking the open; regular files ignore it.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool TargetExists(int dir, const std::string& leaf) {
    UniqueFd fd(::openat(dir, leaf.c_str(), O_RDONLY | kOpenFlags));
    return fd && IsRegularFile(fd.Get());
}

bool TargetFile::Create(int dir, const std::string& leaf) {
    if (leaf.empty())
        return false;
    // A file this call created is a regular file; only an existing entry needs the check.
    fd_.Reset(::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
    if (fd_ || errno != EEXIST)
        return static_cast<bool>(fd_);
    fd_.Reset(::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0666));
    if (fd_ && !IsRegularFile(fd_.Get()))
        fd_.Reset();
    return static_cast<bool>(fd_);
}

bool TargetFile::Write(const char* data, std::size_t size) {
    return fd_ && WriteAll(fd_.Get(), data, size);
}

bool TargetFile::Close(std::optional<std::time_t> modified) {
    if (!fd_)
        return false;
    if (modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, {*modified, 0}};
        ::futimens(fd_.Get(), times); // a file whose times cannot be set keeps its content
    }
    return fd_.Close();
}

} // namespace vx::zip
