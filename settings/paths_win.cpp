// Windows: drive letters, "\" and the drives the system reports.
#include "settings/paths.h"

#include <windows.h>

#include "platform/folders.h"
#include "platform/path.h"
#include "platform/utf16_win.h"
#include "settings/paths_os.h"
#include "settings/quiet_errors_win.h"
#include "settings/text.h"

namespace vx {
namespace {

bool HasDrive(const std::string& path) {
    const char d = path.size() >= 2 ? path[0] : '\0';
    return path.size() >= 2 && path[1] == ':' && ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'));
}

} // namespace

std::string NativePath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!platform::IsPathSep(path[i])) {
            out += path[i];
            continue;
        }
        // "\\server\share" keeps its two leading separators; elsewhere doubles collapse.
        const bool networkPrefix = i == 1 && out == "\\";
        if (out.empty() || out.back() != '\\' || networkPrefix)
            out += '\\';
    }
    return out;
}

bool IsAbsolutePath(const std::string& path) {
    return HasDrive(path) || (!path.empty() && platform::IsPathSep(path.front()));
}

std::string StartCopyPath() {
    return "A:\\";
}

std::string ProcessCurrentFolder() {
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return {};
    std::wstring buf(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, buf.data());
    if (got == 0 || got >= n)
        return {};
    buf.resize(got);
    return AddBackslash(platform::Narrow(buf));
}

namespace os {

std::string ProgramDriveRoot() {
    std::string program = platform::ProgramFolder();
    if (program.empty())
        program = ProcessCurrentFolder();
    if (HasDrive(program))
        return program.substr(0, 1) + ":\\";
    // A program started from a network share has no drive letter: the share's root takes the
    // drive's place.
    return platform::MountRootOf(program);
}

bool DriveExists(char upper) {
    if (!(::GetLogicalDrives() & (1u << (upper - 'A'))))
        return false;
    // A drive without a medium (an empty floppy drive) fails the size query, quietly.
    win::QuietDriveErrors quiet;
    const wchar_t root[] = {static_cast<wchar_t>(upper), L':', L'\\', L'\0'};
    ULARGE_INTEGER total{};
    return ::GetDiskFreeSpaceExW(root, nullptr, &total, nullptr) != 0;
}

bool FolderEnterable(const std::string& native) {
    const std::wstring w = platform::Widen(native);
    if (w.empty())
        return false;
    win::QuietDriveErrors quiet;
    // The access that making it the current directory needs, without changing that directory.
    const HANDLE h = ::CreateFileW(w.c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool folder = ::GetFileInformationByHandle(h, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(h);
    return folder;
}

} // namespace os
} // namespace vx
