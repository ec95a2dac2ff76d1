#pragma once
// Windows build only: narrow strings inside the program are UTF-8; the wide API takes UTF-16.
#include <windows.h>

#include <io.h>

#include <string>
#include <string_view>

namespace vx::platform {

inline std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                              n);
    return out;
}

// UTF-8 unless another code page is asked for (the CRT's narrow calls take the system's).
inline std::string Narrow(std::wstring_view wide, UINT codePage = CP_UTF8) {
    if (wide.empty())
        return {};
    const int n = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                              nullptr, nullptr);
    return out;
}

// The full path of `name` (relative names against the current folder); empty on failure.
inline std::wstring FullPath(const std::wstring& name) {
    if (name.empty())
        return {};
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n);
    }
}

// The path of the folder (or file) a CRT descriptor holds: the system's current path of it, in
// the "\\?\" form it gives, or where the system cannot name it (RAM disks and drives made
// with DefineDosDevice answer "Incorrect function") the full path openat opened it by, as long
// as the descriptor still holds that very file. Empty when neither is known. (posix_at_win.cpp)
std::wstring DescriptorPath(int fd);
// Test seam: with true the system's lookup counts as failing, as it does on such drives.
void SetFinalPathLookupFails(bool fails);

// "\\?\C:\x" -> "C:\x", "\\?\UNC\srv\share" -> "\\srv\share": the form the shell takes.
inline std::wstring PlainPath(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

} // namespace vx::platform
