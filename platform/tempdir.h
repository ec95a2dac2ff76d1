#pragma once
// The temporary folder, always with a trailing separator.
// POSIX: $TMPDIR when set and not empty, else /tmp. Windows: GetTempPathW (TMP, else TEMP, else
// the user's profile folder).
#include <string>

namespace vx::platform {

std::string TempDirectory();

} // namespace vx::platform
