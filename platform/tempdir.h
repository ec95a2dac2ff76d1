#pragma once
// The temporary folder: $TMPDIR when set and not empty, else /tmp; always with a trailing '/'.
#include <string>

namespace vx::platform {

std::string TempDirectory();

} // namespace vx::platform
