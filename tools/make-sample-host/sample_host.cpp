/*
 * Creates a sample host folder. It makes the folder and turns its path into an absolute,
 * normalized one ending in a slash. It then writes the exe when asked, the ini file whose datapath
 * is that folder, and the picture when asked, stopping at the first file that fails.
 * ParseVersionText turns dotted text into the four-part version the exe is written with.
 */
#include "tools/make-sample-host/sample_host.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/pe_writer.h"
#include "tools/make-sample-host/sample_picture.h"

namespace vx {

namespace {

// Always returns false, so callers can return it directly; the reason is stored only when error is
// non-null.
bool Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return false;
}

// The host writes its settings file with Windows line ends; the data folder is the host folder.
std::string IniText(const std::string& dir, const std::vector<std::string>& extra) {
    // For example, dir "/h/" with extra {"x=1"} gives "[Data]\r\ndatapath=/h/\r\nx=1\r\n".
    std::string text = "[Data]\r\ndatapath=" + dir + "\r\n";
    for (const auto& line : extra)
        text += line + "\r\n";
    return text;
}

} // namespace

bool MakeSampleHost(const SampleHostOptions& options, std::string* error) {
    namespace fs = std::filesystem;
    if (options.dir.empty())
        return Fail(error, "no folder given");
    std::error_code ec;
    fs::create_directories(options.dir, ec);
    // Checking is_directory covers both a failed create and a path that already names a file.
    if (!fs::is_directory(options.dir, ec))
        return Fail(error, "cannot create folder " + options.dir);
    // The trailing slash lets file names be appended directly, and it also ends the datapath line.
    std::string dir = fs::absolute(options.dir, ec).lexically_normal().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';

    if (options.exe && !platform::WritePeFile(dir + "vextorin4.exe", options.version))
        return Fail(error, "cannot write " + dir + "vextorin4.exe");

    const std::string ini = IniText(dir, options.iniLines);
    std::ofstream out(dir + "vextorin4.ini", std::ios::binary | std::ios::trunc);
    out.write(ini.data(), static_cast<std::streamsize>(ini.size()));
    out.close();
    // The stream is tested after close, so a failed open, write or flush all show up here.
    if (!out)
        return Fail(error, "cannot write " + dir + "vextorin4.ini");

    if (options.picture && !WriteSamplePicture(dir + "wizards.jpg"))
        return Fail(error, "cannot write " + dir + "wizards.jpg");
    return true;
}

std::optional<platform::FileVersion> ParseVersionText(const std::string& text) {
    platform::FileVersion v{};
    std::size_t part = 0, digits = 0;
    unsigned long value = 0;
    // The loop runs one past the end and treats that position as a '.', so the last part is stored
    // by the same branch as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned long>(c - '0');
            // Six digits are refused even when the value is small, e.g. "000001".
            if (++digits > 5 || value > 65535)
                return std::nullopt;
        } else if (c == '.' && digits > 0 && part < 4) {
            v[part++] = static_cast<std::uint16_t>(value);
            value = 0;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 4)
        return std::nullopt;
    return v;
}

} // namespace vx
