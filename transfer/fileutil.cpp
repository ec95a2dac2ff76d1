/*
 * Small file-name helpers built on stat and string search; the temporary folder and the text
 * replacement come from the platform and settings helpers.
 */
#include "transfer/fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/tempdir.h"
#include "settings/text.h"

namespace vx {

std::int64_t FileSizeOf(const std::string& fileName) {
    struct stat st {};
    // Flag 0 follows symbolic links, so a link reports its target's size and a dangling link gives
    // -1.
    if (fileName.empty() || ::fstatat(AT_FDCWD, fileName.c_str(), &st, 0) != 0)
        return -1;
    if (S_ISDIR(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::string ReplaceFileExt(const std::string& fileName, const std::string& ext) {
    std::string newExt = ext;
    if (!newExt.empty() && newExt.front() != '.')
        newExt.insert(newExt.begin(), '.');
    // For example, "C:\dir\app.old" with "exe" gives folder "C:\dir\" and name "app", so the
    // result is "C:\dir\app.exe"; a name such as ".cfg" loses everything from its dot on.
    const auto cut = fileName.find_last_of("/\\:");
    const std::string folder = cut == std::string::npos ? "" : fileName.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return folder + name + newExt;
}

std::string StripFileExt(const std::string& text) {
    // Unlike ReplaceFileExt, this ignores separators: "a.b/c" gives "a".
    const auto dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string TempFolder() { return platform::TempDirectory(); }

std::string BrToLineBreaks(const std::string& text) {
    std::string out = text;
    ReplaceAll(out, "<br>", "\r\n");
    return out;
}

} // namespace vx
