/*
 * Finds the user's documents and public folders and, on POSIX, the program's folder and a path's
 * mount point. The home folder comes from $HOME, else the password database. XdgFolder tries the
 * environment variable first, then the named line of user-dirs.dirs, then home plus a fixed name,
 * and strips trailing '/' from whatever it returns. MountRootOf resolves the path and then climbs
 * while each parent stays on the same device.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace vx::platform {
namespace {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // If 16384 bytes are too few for the entry, the call fails and the home folder is reported as
    // unknown.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string StripTrailingSeparators(std::string path) {
    // A lone "/" is kept, while "/home/u//" becomes "/home/u".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// One value of user-dirs.dirs: NAME="$HOME/sub" or NAME="/abs/path", backslash escapes inside
// the quotes. Anything else counts as not set.
std::string ParseUserDirValue(std::string_view raw, const std::string& home) {
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t'))
        raw.remove_prefix(1);
    if (raw.empty() || raw.front() != '"')
        return {};
    std::string value;
    bool closed = false;
    for (std::size_t i = 1; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (raw[i] == '"') {
            closed = true;
            break;
        } else {
            value += raw[i];
        }
    }
    if (!closed)
        return {};
    // With home "/home/u", "$HOME/Docs" gives "/home/u/Docs" and "$HOME" alone gives "/home/u".
    // "$HOMEX" is refused because its sixth character is not '/'.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home.empty() ? std::string() : home + value.substr(5);
    // A relative value that does not start with $HOME counts as not set.
    if (!value.empty() && value.front() == '/')
        return value;
    return {};
}

std::string UserDirsFileValue(const std::string& name, const std::string& home) {
    std::string configHome;
    // XDG_CONFIG_HOME is used only when it is absolute.
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && *env == '/')
        configHome = env;
    else if (!home.empty())
        configHome = home + "/.config";
    else
        return {};
    // A missing file makes the first getline fail, so the result is empty.
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        std::string_view v(line);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        // After the prefix only blanks may come before '=', so a longer name such as
        // "XDG_DOCUMENTS_DIR_X" is skipped. The first matching line wins.
        if (v.rfind(name, 0) != 0)
            continue;
        v.remove_prefix(name.size());
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
            v.remove_prefix(1);
        if (v.empty() || v.front() != '=')
            continue;
        v.remove_prefix(1);
        return ParseUserDirValue(v, home);
    }
    return {};
}

std::string XdgFolder(const std::string& name, const char* fallback) {
    const std::string home = HomeFolder();
    // The environment value is taken as given, without checking that it is absolute.
    if (const char* env = std::getenv(name.c_str()); env && *env)
        return StripTrailingSeparators(env);
    if (std::string v = UserDirsFileValue(name, home); !v.empty())
        return StripTrailingSeparators(v);
    if (home.empty())
        return {};
    // Home "/home/u/" gives "/home/u/Documents".
    return StripTrailingSeparators(home) + "/" + fallback;
}

} // namespace

std::string UserDocumentsFolder() { return XdgFolder("XDG_DOCUMENTS_DIR", "Documents"); }
std::string SharedDocumentsFolder() { return XdgFolder("XDG_PUBLICSHARE_DIR", "Public"); }

std::string ProgramFolder() {
    std::vector<char> buf(4096);
    // readlink writes no terminator, so the string is built from the returned length n.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buf.data(), static_cast<std::size_t>(n));
    const auto cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string MountRootOf(const std::string& path) {
    // realpath removes links and "..", so climbing by string follows the real folders.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return "/";
    std::string dir = real;
    std::free(real);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return "/";
    // Climb while the parent still lies on the same device.
    while (dir != "/") {
        const auto cut = dir.rfind('/');
        // For "/mnt" the last '/' is at 0, so the parent is "/".
        const std::string parent = cut == 0 ? "/" : dir.substr(0, cut);
        struct stat pst {};
        if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != st.st_dev)
            break;
        dir = parent;
    }
    return dir == "/" ? dir : dir + "/";
}

} // namespace vx::platform
