// POSIX: no drive letters; "C:" is the root file system and the only drive.
#include "settings/paths.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

#include "platform/folders.h"
#include "platform/path.h"
#include "settings/paths_os.h"
#include "settings/text.h"

namespace vx {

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

bool IsAbsolutePath(const std::string& path) {
    return !path.empty() && platform::IsPathSep(path.front());
}

std::string StartCopyPath() { return {}; }

std::string ProcessCurrentFolder() {
    std::vector<char> buf(4096);
    return ::getcwd(buf.data(), buf.size()) ? AddBackslash(buf.data()) : std::string();
}

namespace os {

std::string ProgramDriveRoot() {
    const std::string program = platform::ProgramFolder();
    return platform::MountRootOf(program.empty() ? "/" : program);
}

bool DriveExists(char upper) {
    if (upper != 'C')
        return false;
    struct statvfs st {};
    return ::statvfs("/", &st) == 0;
}

bool FolderEnterable(const std::string& native) {
    // Entering a folder needs it to be a folder with search permission; testing that directly
    // gives the same answer without touching the process's current directory.
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.c_str(), X_OK) == 0;
}

} // namespace os
} // namespace vx
