#pragma once
// Writes a minimal but valid PE32 executable image, optionally carrying an RT_VERSION
// resource with the given file version. Used by the sample-host tool and test fixtures.
#include <optional>
#include <string>

#include "platform/pe_version.h"

namespace vx::platform {

std::string BuildPeImage(const std::optional<FileVersion>& version);
bool WritePeFile(const std::string& path, const std::optional<FileVersion>& version);

} // namespace vx::platform
