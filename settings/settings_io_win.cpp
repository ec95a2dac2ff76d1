#include "settings/settings_io.h"

#include <windows.h>

#include <algorithm>

#include "platform/utf16_win.h"
#include "settings/errors.h"
#include "settings/quiet_errors_win.h"

namespace vx {
namespace {

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok())
            ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const bool closed = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE h_;
};

} // namespace

bool SettingsFileExists(const std::string& name) {
    const std::wstring w = platform::Widen(name);
    if (w.empty())
        return false;
    win::QuietDriveErrors quiet;
    // Attributes of the link target, as a plain open would see it.
    Handle h(::CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return h.ok() && ::GetFileInformationByHandle(h.get(), &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(const std::string& name) {
    const std::wstring w = platform::Widen(name);
    if (w.empty())
        throw FileOpenError(name);
    win::QuietDriveErrors quiet;
    // Others may keep the file open for reading or writing, as the host product does.
    Handle h(::CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A pipe or device named in the settings file's place is refused before any read.
    if (!h.ok() || ::GetFileType(h.get()) != FILE_TYPE_DISK)
        throw FileOpenError(name);
    std::string bytes;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr))
            throw FileOpenError(name);
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    return bytes;
}

bool NameTaken(const std::string& name) {
    const std::wstring w = platform::Widen(name);
    win::QuietDriveErrors quiet;
    // The attributes of a link itself: a dangling link still takes the name.
    return !w.empty() && ::GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void CreateFolders(const std::string& path) {
    const std::wstring w = platform::Widen(path);
    win::QuietDriveErrors quiet;
    // Each prefix in turn; those that exist, or are a drive or share, simply fail.
    for (std::size_t i = 1; i <= w.size(); ++i) {
        if (i == w.size() || w[i] == L'\\' || w[i] == L'/') {
            if (w[i - 1] != L'\\' && w[i - 1] != L'/' && w[i - 1] != L':')
                ::CreateDirectoryW(w.substr(0, i).c_str(), nullptr);
        }
    }
}

void WriteNewFile(const std::string& name, const std::string& bytes) {
    const std::wstring w = platform::Widen(name);
    if (w.empty())
        throw FileCreateError(name);
    win::QuietDriveErrors quiet;
    // CREATE_NEW: an existing file, or a link put there meanwhile, is never written through.
    Handle h(::CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.ok())
        throw FileCreateError(name);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD n = 0;
        ok = ::WriteFile(h.get(), bytes.data() + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }
    if (!h.Close() || !ok) {
        ::DeleteFileW(w.c_str());
        throw FileCreateError(name);
    }
}

} // namespace vx
