#pragma once
// The platform's path separator, and helpers for names that may use either separator.
#include <string>

namespace vx::platform {

inline constexpr char kPathSep = '/';

inline bool IsPathSep(char c) { return c == '/' || c == '\\'; }

} // namespace vx::platform
