#include "platform/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace vx::platform {
namespace {

// The whole file, or nothing when it cannot be read. Opened without blocking and read only when
// it is a regular file, so a FIFO in its place cannot stall the caller.
std::optional<std::string> ReadRegularFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.emplace();
        char buf[65536];
        ssize_t n = 0;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            bytes->append(buf, static_cast<std::size_t>(n));
        if (n < 0)
            bytes.reset();
    }
    ::close(fd);
    return bytes;
}

} // namespace

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& fallback) {
    const auto bytes = ReadRegularFile(file);
    return bytes ? ParseIniString(*bytes, section, key, fallback) : fallback;
}

} // namespace vx::platform
