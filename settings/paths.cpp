#include "settings/paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/admin.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "settings/errors.h"
#include "settings/text.h"

namespace vx {

std::string GetSpecialFolder(const void* /*owner*/, int folderId) {
    switch (folderId) {
    case kFolderUserDocuments:
        return platform::UserDocumentsFolder();
    case kFolderSharedDocuments:
        return platform::SharedDocumentsFolder();
    default:
        return {};
    }
}

std::string GetUserDocumentsFolder() { return GetSpecialFolder(nullptr, kFolderUserDocuments); }
std::string GetSharedDocumentsFolder() {
    return GetSpecialFolder(nullptr, kFolderSharedDocuments);
}

std::string NativePath(const std::string& path) {
    std::string in = path;
    if (in.size() >= 2 && (in[0] == 'c' || in[0] == 'C') && in[1] == ':' &&
        (in.size() == 2 || platform::IsPathSep(in[2])))
        in = "/" + in.substr(2);
    std::string out;
    out.reserve(in.size());
    for (const char c : in) {
        if (platform::IsPathSep(c)) {
            if (out.empty() || out.back() != platform::kPathSep)
                out += platform::kPathSep;
        } else {
            out += c;
        }
    }
    return out;
}

bool StripPlaceholder(std::string& text, const std::string& placeholder) {
    const auto p = text.find(placeholder);
    if (placeholder.empty() || p == std::string::npos)
        return false;
    text = text.substr(p + placeholder.size() - 1, 255);
    if (!text.empty()) {
        if (platform::IsPathSep(text.back()))
            text.erase(0, 1);
        if (!text.empty() && text.front() == ']')
            text.erase(0, 1);
    }
    return true;
}

namespace {
std::string ProgramDriveRoot() {
    const std::string program = platform::ProgramFolder();
    return platform::MountRootOf(program.empty() ? "/" : program);
}
} // namespace

std::string UsbFolder() { return ProgramDriveRoot() + "vextorin/"; }

std::string ExpandFolderPlaceholders(const std::string& text) {
    std::string t = text;
    if (StripPlaceholder(t, "[userfolder]"))
        t = AddBackslash(GetUserDocumentsFolder()) + t;
    if (StripPlaceholder(t, "[user]"))
        t = AddBackslash(GetUserDocumentsFolder()) + t;
    if (StripPlaceholder(t, "[shared]"))
        t = AddBackslash(GetSharedDocumentsFolder()) + t;
    if (StripPlaceholder(t, "[usb]")) {
        // A bare "[usb]" means the vextorin folder on that drive; a path after it, its root.
        t = t.empty() ? UsbFolder() : ProgramDriveRoot() + t;
    }
    return AddBackslash(NativePath(t));
}

bool IsFloppyPath(const std::string& path) {
    if (path.size() < 2 || path[1] != ':')
        return false;
    const char d = path[0];
    return d == 'a' || d == 'A' || d == 'b' || d == 'B';
}

bool DrivePresent(char letter) {
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        throw ConversionError("Laufwerk nicht vorhanden");
    if (letter != 'C')
        return false;
    struct statvfs st {};
    return ::statvfs("/", &st) == 0;
}

bool FolderReachable(const std::string& path) {
    std::string p = path;
    if (p.size() > 3 && platform::IsPathSep(p.back()))
        p.pop_back();
    if (const auto colon = p.find(':');
        colon == 1 && (p[0] == 'A' || p[0] == 'B') && !DrivePresent(p[0]))
        return false;
    const std::string native = NativePath(p);
    if (native.empty())
        return false;
    // Entering a folder needs it to be a folder with search permission; testing that directly
    // gives the same answer without touching the process's current directory.
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.c_str(), X_OK) == 0;
}

bool IsAdministrator() { return platform::UserIsAdministrator(); }

} // namespace vx
