#pragma once
// Writes a minimal but valid PE executable image (PE32 by default, PE32+ on request), optionally
// carrying an RT_VERSION resource whose fixed file and product version are `version`. Used by
// the sample-host tool and test fixtures; nullopt gives an image without any resource section.
#include <optional>
#include <string>

#include "platform/pe_version.h"

namespace vx::platform {

enum class PeFormat { Pe32, Pe32Plus };

std::string BuildPeImage(const std::optional<FileVersion>& version,
                         PeFormat format = PeFormat::Pe32);
// False when the file cannot be written completely.
bool WritePeFile(const std::string& path, const std::optional<FileVersion>& version,
                 PeFormat format = PeFormat::Pe32);

} // namespace vx::platform
