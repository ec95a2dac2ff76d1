#pragma once
// The platform's path separators and case rule, and helpers for names that may use either
// separator. The two platforms differ only in the constants of the one block below.
#include <string>

namespace vx::platform {

#ifdef _WIN32
inline constexpr char kPathSep = '\\';
inline constexpr const char* kPathSeps = "\\/";
// Windows file systems ignore case: paths follow the lower-casing of the settings rules.
inline constexpr bool kPathsKeepCase = false;
#else
inline constexpr char kPathSep = '/';
inline constexpr const char* kPathSeps = "/";
// Case tells files apart here: paths are kept as written.
inline constexpr bool kPathsKeepCase = true;
#endif

// One of the separators the platform's own paths use ("/" here, "\\" or "/" on Windows).
inline bool IsPlatformPathSep(char c) {
    for (const char* s = kPathSeps; *s; ++s)
        if (*s == c)
            return true;
    return false;
}
inline bool EndsWithPathSep(const std::string& path) {
    return !path.empty() && IsPlatformPathSep(path.back());
}
// A drive letter with nothing after it ("C:"): a root on Windows, an ordinary name elsewhere.
inline bool IsBareDrive(const std::string& path) {
    return kPathSep == '\\' && path.size() == 2 && path[1] == ':';
}
inline bool IsPathSep(char c) { return c == '/' || c == '\\'; }

} // namespace vx::platform
