#include "platform/ini.h"

#include "platform/utf16_win.h"

namespace vx::platform {
namespace {

// The whole value for `def`; the buffer grows until the value fits (the call cuts it short
// and answers size - 1 otherwise).
std::wstring Query(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                   const wchar_t* def) {
    std::wstring buf(256, L'\0');
    for (;;) {
        const DWORD n = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), def, buf.data(),
                                                   static_cast<DWORD>(buf.size()), file.c_str());
        if (n + 1 < buf.size() || buf.size() >= (1u << 24)) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 4);
    }
}

} // namespace

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& fallback) {
    // A name without a folder would be looked up in the Windows folder: always pass a full path.
    const std::wstring path = FullPath(Widen(file));
    const auto blank = [](const std::string& s) {
        return s.find_first_not_of(" \t") == std::string::npos;
    };
    // An empty name would make the call list names (or find keys standing before any section).
    if (path.empty() || blank(section) || blank(key))
        return fallback;
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return fallback;
    const std::wstring wSection = Widen(section), wKey = Widen(key);
    // The system trims trailing blanks off a default, so the fallback is never handed to it: a
    // missing key is the one that answers two different defaults each with itself.
    const std::wstring first = Query(path, wSection, wKey, L"\x01");
    if (first == L"\x01" && Query(path, wSection, wKey, L"\x02") == L"\x02")
        return fallback;
    return Narrow(first);
}

} // namespace vx::platform
