/*
 * Reads the file's first bytes by offset with pread, stopping early at end of file or on an error.
 */
#include "platform/read_start.h"

#include <cerrno>
#include <unistd.h>

namespace vx::platform {

std::string ReadStart(int fd, std::size_t limit) {
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::pread(fd, bytes.data() + got, limit - got, static_cast<off_t>(got));
        // An interrupted read is retried; zero means end of file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace vx::platform
