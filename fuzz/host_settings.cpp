// Random bytes as the host's main settings file: loading must end without a crash or a hang.
// The working directory is never changed (libFuzzer keeps relative corpus paths), so nothing
// relative may reach the loader: separators and colons are blanked out of the input, and the
// value of every path key gets the scratch folder put before it unless it already names a
// placeholder folder (which lies in the scratch HOME). Both readers of the file are covered:
// the setting lines (lines end at CR or LF, comments cut) and the ini reader (lines end at LF).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fuzz/fresh_file.h"
#include "settings/host_settings.h"
#include "settings/setting_line.h"
#include "settings/text.h"
#include "transfer/proxy_info.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder for the whole run, removed when the process ends. Kept on the heap so that
// the clean-up at exit never meets an already destroyed path.
const fs::path& ScratchRoot() {
    static const fs::path* root = [] {
        std::string templ = (fs::temp_directory_path() / "vx_fuzz_XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        auto* r = new fs::path(templ);
        fs::create_directories(*r / "home" / "docs");
        fs::create_directories(*r / "program");
        ::setenv("HOME", (*r / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*r / "home" / ".config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (*r / "home" / "docs").c_str(), 1);
        ::setenv("XDG_PUBLICSHARE_DIR", (*r / "home" / "public").c_str(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ScratchRoot(), ec);
        });
        return r;
    }();
    return *root;
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Only the value's head counts: the loader keeps 255 characters of it. Only the lower-case
// spelling counts: the setting lines accept any case, but the per-user file's folder comes from
// the ini reader, which expands the exact spelling only ("[User]x" is a relative folder).
bool NamesPlaceholderFolder(const std::string& value) {
    const std::string head = value.substr(0, 200);
    for (const char* p : {"[userfolder]", "[user]", "[shared]"})
        if (head.find(p) != std::string::npos)
            return true;
    return false;
}

// Puts `prefix` after the '=' of every line whose key is a path key, under either reader's
// idea of a line, unless the value the setting-line reader takes names a placeholder folder.
std::string AnchorPathValues(const std::string& text, const std::string& prefix) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
        const auto lineStart = [&](const char* ends) {
            const auto p = text.find_last_of(ends, eq);
            return p == std::string::npos ? 0 : p + 1;
        };
        const std::size_t iniStart = lineStart("\n");
        const std::size_t lineBegin = lineStart("\r\n");
        const bool iniKey =
            text.find('=', iniStart) == eq &&
            vx::IsPathKey(vx::LowerAscii(Trimmed(text.substr(iniStart, eq - iniStart))));
        const bool lineKey =
            text.find('=', lineBegin) == eq &&
            vx::IsPathKey(vx::LowerAscii(Trimmed(text.substr(lineBegin, eq - lineBegin))));
        if (!iniKey && !lineKey)
            continue;
        const auto lineEnd = text.find_first_of("\r\n", lineBegin);
        const std::string line = vx::CutSettingLine(text.substr(lineBegin, lineEnd - lineBegin));
        const std::size_t cutEq = eq - lineBegin;
        if (cutEq < line.size() && NamesPlaceholderFolder(line.substr(cutEq + 1)))
            continue;
        out.append(text, copied, eq + 1 - copied).append(prefix);
        copied = eq + 1;
    }
    return out.append(text, copied);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& root = ScratchRoot();
    const fs::path program = root / "program";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (char& c : bytes)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    // "[usb]" in any case names the program's drive root, outside the scratch folder.
    const std::string lower = vx::LowerAscii(bytes);
    for (auto p = lower.find("[usb]"); p != std::string::npos; p = lower.find("[usb]", p + 1))
        bytes[p + 1] = '_';
    bytes = AnchorPathValues(bytes, (root / "data").string() + "/");
    vx::fuzz::WriteFreshFile(program / "vextorin4.ini", bytes.data(), bytes.size());
    std::error_code ec;
    fs::remove(root / "home" / "docs" / "vextorin" / "vextorin4-my.ini", ec);
    vx::ResetHostSettings();
    vx::ResetCurrentProxy();
    try {
        vx::LoadHostSettings((program / "vextorin4.ini").string(), program.string() + "/");
    } catch (const std::runtime_error&) {
        // Conversion and file errors are the documented outcome of bad input.
    }
    vx::SetFieldSep(';');
    // A data folder or per-user file outside the scratch folder (a relative one lies below the
    // working directory) is a gap in the blanking and anchoring above, reported so that it gets
    // closed.
    for (const std::string* path :
         {&vx::HostSettings().DataFolder, &vx::HostSettings().UserSettingsFile}) {
        if (path->rfind(root.string() + "/", 0) != 0) {
            std::fprintf(stderr, "host_settings: path outside the scratch folder \"%s\"\n",
                         path->c_str());
            std::abort();
        }
    }
    return 0;
}
