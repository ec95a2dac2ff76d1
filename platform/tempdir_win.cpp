#include "platform/tempdir.h"

#include "platform/utf16_win.h"

namespace vx::platform {

std::string TempDirectory() {
    // GetTempPathW: TMP, else TEMP, else USERPROFILE, else the Windows folder; ends in '\'.
    std::wstring buf(MAX_PATH + 1, L'\0');
    DWORD n = 0;
    while ((n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data())) > buf.size())
        buf.resize(n); // the variable grew between the calls: ask again
    if (n == 0) {
        // GetTempPathW failed: the Temp folder below the Windows folder.
        n = ::GetWindowsDirectoryW(buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0 || n >= buf.size())
            return "\\";
        buf.resize(n);
        buf += L"\\Temp\\";
        return Narrow(buf);
    }
    buf.resize(n);
    std::string dir = Narrow(buf);
    if (dir.back() != '\\' && dir.back() != '/')
        dir += '\\';
    return dir;
}

} // namespace vx::platform
