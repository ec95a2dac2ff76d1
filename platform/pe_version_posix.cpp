#include "platform/pe_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vx::platform {

std::optional<FileVersion> ReadPeFileVersion(const std::string& path) {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; only regular files count.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileVersion> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const PeByteReader read = [fd](std::uint64_t offset, void* out, std::size_t n) {
            auto* p = static_cast<char*>(out);
            while (n > 0) {
                const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) // error, or the file shrank under us
                    return false;
                p += got;
                offset += static_cast<std::uint64_t>(got);
                n -= static_cast<std::size_t>(got);
            }
            return true;
        };
        result = ParsePeFileVersion(read, static_cast<std::uint64_t>(st.st_size));
    }
    ::close(fd);
    return result;
}

} // namespace vx::platform
