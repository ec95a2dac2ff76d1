/*
 * Opens a relative name only below a base descriptor. It splits the name at its last '/',
 * duplicates the base, then opens each folder step with openat using O_DIRECTORY and O_NOFOLLOW,
 * so a link on the way fails the walk. OpenFileBeneath opens the leaf within the folder that walk
 * reached.
 */
#include "platform/beneath.h"

#include <cerrno>
#include <fcntl.h>

namespace vx::platform {

std::optional<Beneath> OpenBeneath(int base, const std::string& relative) {
    if (base < 0 || relative.empty() || relative.front() == '/') {
        errno = EINVAL;
        return std::nullopt;
    }
    const auto cut = relative.rfind('/');
    Beneath result;
    // For "a/b/c.txt" the cut is 3 and the leaf is "c.txt"; the loop then walks "a" and "b".
    result.leaf = cut == std::string::npos ? relative : relative.substr(cut + 1);
    if (result.leaf.empty() || result.leaf == "." || result.leaf == "..") {
        errno = EINVAL;
        return std::nullopt;
    }
    // The walk starts from a descriptor of our own, so the caller's stays untouched.
    result.folder.Reset(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    // The loop stops once start passes the last '/' or once a dup or openat has failed. Empty
    // steps, as in "a//b/c", are skipped.
    while (result.folder && cut != std::string::npos && start < cut) {
        const auto end = relative.find('/', start);
        const std::string step = relative.substr(start, end - start);
        start = end + 1;
        if (step.empty() || step == ".")
            continue;
        if (step == "..") {
            errno = EINVAL;
            return std::nullopt;
        }
        result.folder.Reset(::openat(result.folder.Get(), step.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    // An invalid folder here means a dup or openat failed, and errno is left as that call set it.
    if (!result.folder)
        return std::nullopt;
    return result;
}

UniqueFd OpenFileBeneath(int base, const std::string& relative, int flags, unsigned mode) {
    auto place = OpenBeneath(base, relative);
    if (!place)
        return UniqueFd();
    // O_NOFOLLOW on the leaf makes a final symbolic link fail as well.
    return UniqueFd(::openat(place->folder.Get(), place->leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(mode)));
}

} // namespace vx::platform
