#include "transfer/download_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Kernel-side copy of `in` from its start into `out`; a plain loop where the kernel cannot.
std::int64_t CopyAll(int in, int out) {
    std::int64_t total = 0;
    loff_t inOff = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, &inOff, out, nullptr, 1 << 30, 0);
        if (n == 0)
            return total;
        if (n > 0) {
            total += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return -1;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(in, buffer, sizeof buffer, inOff);
        if (n == 0)
            return total;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n)))
            return -1;
        inOff += n;
        total += n;
    }
}

} // namespace

std::string TempFileNameFor(const std::string& destination) {
    const auto slash = destination.find_last_of('/');
    return (slash == std::string::npos ? std::string() : destination.substr(0, slash + 1)) +
           "temp.fil";
}

bool RemoveIfExists(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return ::unlink(path.c_str()) == 0;
}

int CreateExclusive(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::int64_t MoveOntoDestination(const std::string& tempPath, int tempFd,
                                 const std::string& destination) {
    struct stat st {};
    if (::fstat(tempFd, &st) != 0)
        return -1;
    if (::rename(tempPath.c_str(), destination.c_str()) == 0)
        return static_cast<std::int64_t>(st.st_size);
    Fd out;
    out.fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out.fd < 0)
        return -1;
    const std::int64_t copied = CopyAll(tempFd, out.fd);
    ::unlink(tempPath.c_str());
    return copied < 0 ? -2 : copied;
}

} // namespace vx
