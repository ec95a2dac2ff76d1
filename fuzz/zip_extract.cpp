// Fuzz target: extracts a mutated archive into a scratch destination that holds a planted
// symbolic link to a sibling folder, and aborts if anything appears outside the destination.
#include "require.h"
#include "zip/mini_zip.h"

#include "fuzz/fresh_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Scratch layout: base/in.zip, base/dest/ (with dest/ln -> ../out), base/out/ (stays empty).
// Kept on the heap so that the clean-up at exit never meets an already destroyed path.
const fs::path& Base() {
    static const fs::path* base = [] {
        std::string tmpl = (fs::temp_directory_path() / "vx_zip_fuzz_XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Base(), ec);
        });
        return new fs::path(tmpl);
    }();
    return *base;
}

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "zip_extract", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& base = Base();
    const fs::path archive = base / "in.zip";
    const fs::path dest = base / "dest";
    const fs::path out = base / "out";
    std::error_code ec;
    fs::remove_all(dest, ec);
    fs::create_directories(dest);
    fs::create_directories(out);
    fs::create_directory_symlink("../out", dest / "ln");
    vx::fuzz::WriteFreshFile(archive, reinterpret_cast<const char*>(data), size);

    vx::TMiniZip zip;
    zip.UzWithoutPath(size % 2 == 1);
    zip.ZipFileName(archive.string());
    zip.UnzipAll(dest.string());

    vx::TMiniZip memory;
    memory.MemStream(std::make_unique<std::ostringstream>());
    memory.ZipFileName(archive.string());
    memory.OpenZipFile();
    memory.UnzipCurrentFile(vx::TMiniZip::kMemoryDestination);

    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base))
        names.insert(entry.path().filename().string());
    Require(names == std::set<std::string>{"dest", "in.zip", "out"},
            "entry beside the destination");
    Require(fs::is_empty(out), "entry written through the planted link");
    Require(fs::is_symlink(dest / "ln"), "planted link replaced");
    Require(!fs::exists("/vx_zip_fuzz_abs"), "absolute member name honoured");
    return 0;
}
