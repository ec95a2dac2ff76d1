#pragma once
// Reads one value from an ini file with the usual Windows semantics: section and key names
// compared case-insensitively, the first matching key wins, the value trimmed of blanks,
// `fallback` when the file, section or key is missing. Bytes are returned as stored.
#include <string>

namespace vx::platform {

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& fallback);

} // namespace vx::platform
