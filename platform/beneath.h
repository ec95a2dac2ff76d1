#pragma once
// Names looked up only below an open folder: every step is opened relative to the folder's
// descriptor without following a symbolic link, and ".." or an absolute name is refused. So
// whoever can rename or re-point names outside that folder cannot steer where a name leads.
#include "platform/unique_fd.h"

#include <optional>
#include <string>

namespace vx::platform {

// A relative name split into its folder (opened below `base`) and its last step.
struct Beneath {
    UniqueFd folder;
    std::string leaf;
};

// Opens the folder part of `relative` ('/' separated; "" and "." steps are skipped) below
// `base`, creating nothing. std::nullopt when a step is missing, not a folder, a link, "..",
// or when `relative` is absolute or has no last step.
std::optional<Beneath> OpenBeneath(int base, const std::string& relative);

// openat of `relative` below `base` as OpenBeneath finds it, with O_NOFOLLOW and O_CLOEXEC added
// to `flags`; invalid on any failure (errno tells why).
UniqueFd OpenFileBeneath(int base, const std::string& relative, int flags, unsigned mode = 0);

} // namespace vx::platform
