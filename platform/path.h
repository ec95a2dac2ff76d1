#pragma once
// The platform's path separator and case rule, and helpers for names that may use either
// separator. The two platforms differ only in these two constants, so they are chosen here.
#include <string>

namespace vx::platform {

#ifdef _WIN32
inline constexpr char kPathSep = '\\';
// Windows file systems ignore case: paths follow the lower-casing of the settings rules.
inline constexpr bool kPathsKeepCase = false;
#else
inline constexpr char kPathSep = '/';
// Case tells files apart here: paths are kept as written.
inline constexpr bool kPathsKeepCase = true;
#endif

inline bool IsPathSep(char c) { return c == '/' || c == '\\'; }

} // namespace vx::platform
