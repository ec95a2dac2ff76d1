#include "zip/target_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::zip {
namespace {

// O_NONBLOCK keeps a planted FIFO from blocking the open; regular files ignore it.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC; // a write that takes nothing is a full device
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A short name that no member name takes (members never start with ".vxnew-" by accident;
// one that does is simply a different name, as O_EXCL guarantees).
std::string TempName() {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return std::string();
    char text[32];
    std::snprintf(text, sizeof text, ".vxnew-%02x%02x%02x%02x%02x%02x", random[0], random[1],
                  random[2], random[3], random[4], random[5]);
    return text;
}

} // namespace

bool TargetExists(int dir, const std::string& leaf) {
    UniqueFd fd(::openat(dir, leaf.c_str(), O_RDONLY | kOpenFlags));
    struct stat st {};
    return fd && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

int ReplaceRefusal(int dir, const std::string& leaf) {
    struct stat st {};
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // Replacing a file of our own is what saving means; a hard link of ours is replaced as a
    // name, its other names keep their content. Anything else under the name is not ours to
    // take away, root's rights in a sticky folder notwithstanding.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() ? 0 : EEXIST;
}

TargetFile::~TargetFile() {
    Discard();
}

bool TargetFile::Fail(int error) {
    Discard();
    error_ = error;
    return false;
}

bool TargetFile::Create(int dir, const std::string& leaf) {
    Discard();
    error_ = 0;
    if (leaf.empty())
        return Fail(EINVAL);
    if (const int refusal = ReplaceRefusal(dir, leaf))
        return Fail(refusal);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string temp = TempName();
        if (temp.empty())
            return Fail(EIO);
        fd_.Reset(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
        if (fd_) {
            dir_ = dir;
            leaf_ = leaf;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool TargetFile::Write(const char* data, std::size_t size) {
    if (!fd_)
        return false;
    if (WriteAll(fd_.Get(), data, size))
        return true;
    error_ = errno;
    return false;
}

bool TargetFile::Commit(std::optional<std::time_t> modified) {
    if (!fd_)
        return Fail(error_ != 0 ? error_ : EBADF);
    if (modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, {*modified, 0}};
        ::futimens(fd_.Get(), times); // a file whose times cannot be set keeps its content
    }
    if (!fd_.Close())
        return Fail(errno);
    // The entry under the name may have changed since Create; whatever is there now is
    // checked again, and the rename replaces the name, never the content behind it.
    if (const int refusal = ReplaceRefusal(dir_, leaf_))
        return Fail(refusal);
    if (::renameat(dir_, temp_.c_str(), dir_, leaf_.c_str()) != 0)
        return Fail(errno);
    temp_.clear();
    return true;
}

void TargetFile::Discard() {
    fd_.Reset();
    if (!temp_.empty())
        ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
}

} // namespace vx::zip
