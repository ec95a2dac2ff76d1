/*
 * Windows side of the folder queries. Known folders come from the shell as UTF-8 without trailing
 * separators. ProgramFolder retries the module name query with larger buffers until it fits.
 * MountRootOf asks for the volume path and makes sure it ends in a separator.
 */
#include "platform/folders.h"

#include "platform/utf16_win.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace vx::platform {
namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string out;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path)
        out = Narrow(path);
    ::CoTaskMemFree(path); // also owed after a failure
    // Stopping at 3 characters keeps a drive root such as "C:\" intact.
    while (out.size() > 3 && (out.back() == '\\' || out.back() == '/'))
        out.pop_back();
    return out;
}

} // namespace

std::string UserDocumentsFolder() {
    return KnownFolder(FOLDERID_Documents);
}
std::string SharedDocumentsFolder() {
    return KnownFolder(FOLDERID_PublicDocuments);
}

std::string ProgramFolder() {
    // The buffer starts at MAX_PATH and doubles (260, 520, ...), giving up at 32768.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means the name was cut short.
        if (n < buf.size()) { // else the name was cut short: try a larger buffer
            buf.resize(n);
            break;
        }
        if (buf.size() >= 32768)
            return {};
        buf.resize(buf.size() * 2);
    }
    const auto cut = buf.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::string() : Narrow(buf.substr(0, cut + 1));
}

std::string MountRootOf(const std::string& path) {
    const std::wstring wide = Widen(path);
    std::wstring root(wide.size() + MAX_PATH + 2, L'\0');
    if (wide.empty() ||
        !::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size())))
        return "\\";
    // The buffer is cut at the terminator the call wrote.
    root.resize(::wcslen(root.c_str()));
    std::string out = Narrow(root);
    if (out.empty() || (out.back() != '\\' && out.back() != '/'))
        out += '\\';
    return out;
}

} // namespace vx::platform
