#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ini.h"
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/host_settings.h"
#include "settings/paths.h"
#include "settings/setting_line.h"
#include "settings/text.h"
#include "transfer/fileutil.h"

namespace vx {
namespace {

const char* const kMainFileName = "vextorin4.ini";

std::string FileNamePart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool AnythingNamed(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0;
}

std::string CutAndTrim(const std::string& value) {
    const auto star = value.find('*');
    return TrimBlanks(star == std::string::npos ? value : value.substr(0, star));
}

} // namespace

bool SettingsFileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ReadFileBytes(const std::string& name) {
    // Non-blocking open: a FIFO or device in place of a settings file must not hang the start.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileOpenError(name);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileOpenError(name);
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            ::close(fd);
            throw FileOpenError(name);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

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
    const std::string text = LowerAscii(ReadFileBytes(mainFile));
    const std::string sections =
        ExtractSection("[print]", text) + ExtractSection("[international]", text);
    std::string out;
    for (const auto& line : SplitLines(sections))
        out += line + "\r\n";

    std::error_code ec;
    if (const std::string folder = FolderPart(userFile); !folder.empty())
        std::filesystem::create_directories(folder, ec);
    // O_EXCL: an existing file, or a link put there meanwhile, is never written through.
    const int fd = ::open(userFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileCreateError(userFile);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(userFile.c_str());
            throw FileCreateError(userFile);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(userFile.c_str());
        throw FileCreateError(userFile);
    }
}

std::string LocateSettingsFile(const std::string& folder) {
    auto& s = HostSettings();
    const std::string mainFile = AddBackslash(folder) + kMainFileName;
    s.MainSettingsFile = mainFile;
    s.UserSettingsFile = mainFile;
    const std::string v = ReadIniValue(mainFile, "Data", "Datapath", "");
    if (v.rfind("[user", 0) == 0) {
        const std::string userFile =
            DataFolderFromIni(mainFile) + StripFileExt(FileNamePart(mainFile)) + "-my.ini";
        if (!AnythingNamed(userFile))
            CreateUserSettingsFile(mainFile, userFile);
        s.UserSettingsFile = userFile;
    }
    return mainFile;
}

} // namespace vx
