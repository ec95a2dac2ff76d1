// Random bytes as the host's main settings file: loading must end without a crash or a hang.
// Separators and colons are blanked out of the input so that no generated path can leave the
// scratch folder (a settings file may legitimately name any folder, and loading creates one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "settings/host_settings.h"
#include "settings/text.h"
#include "transfer/proxy_info.h"

namespace {

// A scratch folder for the whole run, removed when the process ends.
struct Scratch {
    std::filesystem::path root;
    Scratch() {
        std::string templ = (std::filesystem::temp_directory_path() / "vx_fuzz_XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        root = templ;
        std::filesystem::create_directories(root / "home" / "docs");
        std::filesystem::create_directories(root / "a" / "b" / "c" / "program");
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
        ::setenv("XDG_DOCUMENTS_DIR", (root / "home" / "docs").c_str(), 1);
        ::setenv("XDG_PUBLICSHARE_DIR", (root / "home" / "public").c_str(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
        // Relative folders (and a few ".." climbs) stay below the scratch folder.
        std::filesystem::current_path(root / "a" / "b" / "c");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const std::filesystem::path& ScratchRoot() {
    static const Scratch scratch;
    return scratch.root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto program = ScratchRoot() / "a" / "b" / "c" / "program";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (char& c : bytes)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    // "[usb]" names the program's drive root, outside the scratch folder.
    for (auto p = bytes.find("[usb]"); p != std::string::npos; p = bytes.find("[usb]", p))
        bytes[p + 1] = '_';
    std::ofstream(program / "vextorin4.ini", std::ios::binary | std::ios::trunc) << bytes;
    std::error_code ec;
    std::filesystem::remove(ScratchRoot() / "home" / "docs" / "vextorin" / "vextorin4-my.ini", ec);
    vx::ResetHostSettings();
    vx::ResetCurrentProxy();
    try {
        vx::LoadHostSettings((program / "vextorin4.ini").string(), program.string() + "/");
    } catch (const std::runtime_error&) {
        // Conversion and file errors are the documented outcome of bad input.
    }
    vx::SetFieldSep(';');
    return 0;
}
