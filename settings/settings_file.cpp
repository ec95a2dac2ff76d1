/*
 * Finds the main settings file in a folder and decides from its datapath whether a per-user file
 * in the data folder is used too, creating that file from the main file's print and international
 * sections when nothing has that name yet. Values come through the platform ini reader, decoded to
 * UTF-8 and cut at "*".
 */
#include "settings/settings_file.h"

#include "platform/ini.h"
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/host_settings.h"
#include "settings/paths.h"
#include "settings/setting_line.h"
#include "settings/settings_io.h"
#include "settings/text.h"
#include "transfer/fileutil.h"

namespace vx {
namespace {

const char* const kMainFileName = "vextorin4.ini";

// Both "/" and "\" count as separators; FolderPart keeps the trailing one.
std::string FileNamePart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string CutAndTrim(const std::string& value) {
    const auto star = value.find('*');
    return TrimBlanks(star == std::string::npos ? value : value.substr(0, star));
}

} // namespace

std::string ReadIniValue(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& fallback) {
    if (!SettingsFileExists(file))
        return CutAndTrim(fallback);
    const std::string raw = platform::ReadIniString(file, section, key, fallback);
    return CutAndTrim(DecodeHostText(raw));
}

std::string DataFolderFromIni(const std::string& file) {
    return ExpandFolderPlaceholders(ReadIniValue(file, "data", "datapath", ""));
}

// The search restarts one past the header's own "[", so the cut falls at the next section, and "["
// is put back: "[print]\r\nx=1\r\n[other]" gives "[print]\r\nx=1\r\n".
std::string ExtractSection(const std::string& header, const std::string& text) {
    const auto at = header.empty() ? std::string::npos : text.find(header);
    if (at == std::string::npos)
        return {};
    std::string rest = text.substr(at + 1);
    if (const auto next = rest.find('['); next != std::string::npos)
        rest.erase(next);
    return "[" + rest;
}

void CreateUserSettingsFile(const std::string& mainFile, const std::string& userFile) {
    // Lower-casing the whole text lets the lower-case headers match any spelling; it also
    // lower-cases every copied value.
    const std::string text = LowerAscii(ReadFileBytes(mainFile));
    const std::string sections =
        ExtractSection("[print]", text) + ExtractSection("[international]", text);
    std::string out;
    for (const auto& line : SplitLines(sections))
        out += line + "\r\n";

    if (const std::string folder = FolderPart(userFile); !folder.empty())
        CreateFolders(folder);
    WriteNewFile(userFile, out);
}

std::string LocateSettingsFile(const std::string& folder) {
    auto& s = HostSettings();
    const std::string mainFile = AddBackslash(folder) + kMainFileName;
    s.MainSettingsFile = mainFile;
    s.UserSettingsFile = mainFile;
    const std::string v = ReadIniValue(mainFile, "Data", "Datapath", "");
    // A prefix test on the value as read, case included: "[userfolder]\x" and "[user]" qualify,
    // "[User]" does not.
    if (v.rfind("[user", 0) == 0) {
        const std::string userFile =
            DataFolderFromIni(mainFile) + StripFileExt(FileNamePart(mainFile)) + "-my.ini";
        if (!NameTaken(userFile))
            CreateUserSettingsFile(mainFile, userFile);
        s.UserSettingsFile = userFile;
    }
    return mainFile;
}

} // namespace vx
