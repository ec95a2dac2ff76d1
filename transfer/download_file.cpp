/*
 * Moves a downloaded temporary file onto its destination with descriptor-relative calls inside one
 * folder. MoveOntoDestination tries a rename first. Where the rename fails, it copies with
 * CopyContent and then unlinks the temporary file. CopyContent uses copy_file_range and falls back
 * to pread with WriteAll.
 */
#include "transfer/download_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

// Closes the descriptor when the scope ends, on each early return as well.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::int64_t CopyContent(int in, int out) {
    std::int64_t total = 0;
    // Only the input offset is passed explicitly; the output advances its own file position.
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
        // These errors mean the kernel cannot copy between this pair; the loop below then goes on
        // reading at inOff, after what was already copied.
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

bool RemoveIfExists(int folder, const std::string& leaf) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a dangling link count as existing; unlinkat without AT_REMOVEDIR
    // fails on a folder, which gives false.
    if (::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return ::unlinkat(folder, leaf.c_str(), 0) == 0;
}

int CreateExclusive(int folder, const std::string& leaf) {
    return ::openat(folder, leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

std::int64_t MoveOntoDestination(int folder, const std::string& tempLeaf, int tempFd,
                                 const std::string& destinationLeaf) {
    struct stat st {};
    if (::fstat(tempFd, &st) != 0)
        return -1;
    // After a rename, st_size from the still open temporary file is the count now at the
    // destination.
    if (::renameat(folder, tempLeaf.c_str(), folder, destinationLeaf.c_str()) == 0)
        return static_cast<std::int64_t>(st.st_size);
    Fd out;
    out.fd = ::openat(folder, destinationLeaf.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0)
        return -1;
    const std::int64_t copied = CopyContent(tempFd, out.fd);
    ::unlinkat(folder, tempLeaf.c_str(), 0);
    return copied < 0 ? -2 : copied;
}

} // namespace vx
