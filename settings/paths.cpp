/*
 * Maps special-folder ids to platform folders, expands the folder placeholders of the settings
 * files into native paths, and tests drives and folders. Placeholder expansion runs
 * StripPlaceholder once per placeholder, in a fixed order, on the text left by the previous step.
 */
#include "settings/paths.h"

#include "platform/admin.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "settings/errors.h"
#include "settings/paths_os.h"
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

std::string PathCase(const std::string& path) {
    return platform::kPathsKeepCase ? path : LowerAscii(path);
}

bool StripPlaceholder(std::string& text, const std::string& placeholder) {
    const auto p = text.find(placeholder);
    if (placeholder.empty() || p == std::string::npos)
        return false;
    // Starting one before the end keeps the placeholder's ']' in front, and that ']' is erased
    // below: "x[user]docs" becomes "docs", and a bare "[user]" becomes "".
    text = text.substr(p + placeholder.size() - 1, 255);
    if (!text.empty()) {
        if (platform::IsPathSep(text.back()))
            text.erase(0, 1);
        if (!text.empty() && text.front() == ']')
            text.erase(0, 1);
    }
    return true;
}

std::string UsbFolder() { return AddBackslash(os::ProgramDriveRoot() + "vextorin"); }

std::string ExpandFolderPlaceholders(const std::string& text) {
    std::string t = text;
    if (StripPlaceholder(t, "[userfolder]"))
        t = AddBackslash(GetUserDocumentsFolder()) + t;
    if (StripPlaceholder(t, "[user]"))
        t = AddBackslash(GetUserDocumentsFolder()) + t;
    if (StripPlaceholder(t, "[shared]"))
        t = AddBackslash(GetSharedDocumentsFolder()) + t;
    // "[usb]data" gives the drive root plus "data", and a bare "[usb]" gives UsbFolder().
    if (StripPlaceholder(t, "[usb]")) {
        // A bare "[usb]" means the vextorin folder on that drive; a path after it, its root.
        t = t.empty() ? UsbFolder() : os::ProgramDriveRoot() + t;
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
    // Lower-case letters are raised so 'c' and 'C' name the same drive; anything outside A to Z
    // after that throws.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        throw ConversionError("Laufwerk nicht vorhanden");
    return os::DriveExists(letter);
}

bool FolderReachable(const std::string& path) {
    std::string p = path;
    // The trailing separator is dropped only from paths longer than three characters, so a root
    // such as "C:\" keeps it.
    if (p.size() > 3 && platform::IsPathSep(p.back()))
        p.pop_back();
    // Only upper-case A: and B: are checked for a medium first; other paths go straight to the
    // folder test.
    if (const auto colon = p.find(':');
        colon == 1 && (p[0] == 'A' || p[0] == 'B') && !DrivePresent(p[0]))
        return false;
    const std::string native = NativePath(p);
    return !native.empty() && os::FolderEnterable(native);
}

bool IsAdministrator() { return platform::UserIsAdministrator(); }

} // namespace vx
