/*
 * POSIX side of the settings file access: stat and lstat tests, a whole-file read that accepts
 * only regular files, and an exclusive create that removes its file again on any write or close
 * failure.
 */
#include "settings/settings_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings/errors.h"

namespace vx {

bool SettingsFileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ReadFileBytes(const std::string& name) {
    // Non-blocking open: a FIFO or device in place of a settings file must not hang the start.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileOpenError(name);
    struct stat st {};
    // Checked on the opened descriptor, so the file tested is the one read; O_NONBLOCK does not
    // change reads of a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileOpenError(name);
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            ::close(fd);
            throw FileOpenError(name);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool NameTaken(const std::string& name) {
    struct stat st {};
    // lstat does not follow links, so a dangling link counts as taken.
    return ::lstat(name.c_str(), &st) == 0;
}

void CreateFolders(const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
}

void WriteNewFile(const std::string& name, const std::string& bytes) {
    // O_EXCL: an existing file, or a link put there meanwhile, is never written through.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileCreateError(name);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write of zero bytes counts as failure too, so the loop cannot spin without progress.
        if (n <= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            throw FileCreateError(name);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(name.c_str());
        throw FileCreateError(name);
    }
}

} // namespace vx
