// Random bytes as an ini file: every lookup ends with the fallback or with bytes that stand in
// the file (values are returned as stored, at most trimmed and unquoted).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fresh_file.h"
#include "platform/ini.h"

namespace fs = std::filesystem;

namespace {

const std::string& IniFile() {
    static const std::string* file = [] {
        std::string templ = (fs::temp_directory_path() / "vx_ini_fuzz_XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::path(IniFile()).parent_path(), ec);
        });
        return new std::string(templ + "/settings.ini");
    }();
    return *file;
}

struct Lookup {
    const char* section;
    const char* key;
};

// The lookups the program makes, in other cases and with blanks, and empty names.
constexpr Lookup kLookups[] = {
    {"Data", "Datapath"}, {"data", "DATAPATH"}, {" Proxy ", "useproxy"}, {"", ""}, {"a", "b"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vx::fuzz::WriteFreshFile(IniFile(), bytes.data(), bytes.size());
    const std::string fallback = "\x01"
                                 "fallback";
    for (const auto& l : kLookups) {
        const std::string value =
            vx::platform::ReadIniString(IniFile(), l.section, l.key, fallback);
        if (value != fallback && bytes.find(value) == std::string::npos) {
            std::fprintf(stderr, "ini: value not in the file\n");
            std::abort();
        }
    }
    return 0;
}
