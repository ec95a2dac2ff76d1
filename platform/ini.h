#pragma once
// Reads one value from an ini file with the Windows profile semantics: section and key names
// compared case-insensitively, only the first section of a name searched (a '[' line without
// ']' is no header), the first line of the key wins (a line with the key but no '=' gives
// the fallback), the value trimmed of blanks and of one pair of enclosing quotes (double or
// single), `fallback` (exactly as given) when the file, section or key is missing or a name is
// blank.
// POSIX: our own reader (ParseIniString); bytes are returned as stored.
// Windows: GetPrivateProfileStringW on the file's full path; the system decodes the file (ANSI
// code page, or UTF-8/UTF-16 by its byte-order mark) and the value comes back as UTF-8.
#include <string>
#include <string_view>

namespace vx::platform {

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& fallback);

// Our own reader over the bytes of a whole ini file (a leading UTF-8 byte-order mark skipped).
std::string ParseIniString(std::string_view bytes, const std::string& section,
                           const std::string& key, const std::string& fallback);

} // namespace vx::platform
