#include "signature/publisher_key.h"

#include "platform/path.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#ifndef VX_UPDATE_PUBLIC_KEY
#define VX_UPDATE_PUBLIC_KEY ""
#endif

namespace vx {
namespace {

// A real key file is about 110 bytes; a bigger one is not read whole.
constexpr off_t kMaxKeyFile = 4096;

// The whole key file, or nothing when it is not a regular file of a sane size we can read.
// The POSIX-at calls carry the UTF-8 name to the system unchanged (on Windows as UTF-16), so a
// program folder with non-ASCII letters is found like any other.
std::optional<std::string> ReadKeyFile(const std::string& file) {
    // A link is followed to its file, as the administrator who placed it meant; a dangling one
    // fails here and counts as unusable.
    const platform::UniqueFd fd(::openat(AT_FDCWD, file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxKeyFile)
        return std::nullopt;
    std::string text(static_cast<std::size_t>(kMaxKeyFile) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd.Get(), text.data() + got, static_cast<unsigned>(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == text.size()) // grew while being read
            return std::nullopt;
    }
    text.resize(got);
    return text;
}

} // namespace

std::string_view BuiltInPublicKey() {
    return VX_UPDATE_PUBLIC_KEY;
}

PublisherKey LoadPublisherKey(const std::string& programFolder) {
    return LoadPublisherKey(programFolder, BuiltInPublicKey());
}

PublisherKey LoadPublisherKey(const std::string& programFolder, std::string_view builtInKey) {
    PublisherKey result;
    std::string file = programFolder;
    if (!file.empty() && !platform::EndsWithPathSep(file))
        file += platform::kPathSep;
    file += kPublisherKeyFile;
    struct stat st {};
    // Only a file that is certainly absent lets the built-in key (or none) take over; a
    // dangling link, a folder, or a file we may not look at or read is there and unusable.
    if (::fstatat(AT_FDCWD, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        result.source = KeySource::File;
        result.origin = file;
        if (const auto text = ReadKeyFile(file))
            result.key = ParsePublicKey(*text);
        return result;
    }
    if (!builtInKey.empty()) {
        result.source = KeySource::BuiltIn;
        result.origin = "built-in";
        result.key = ParsePublicKey(builtInKey);
    }
    return result;
}

} // namespace vx
