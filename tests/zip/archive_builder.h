#pragma once
// Test helpers: real zip archives written with minizip's zip.h writer, files, scratch folders.
#include <minizip/zip.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

struct ZipMember {
    std::string name; // stored as given: raw bytes, either separator
    std::string data;
    tm_zip date{0, 0, 12, 15, 5, 2020}; // sec, min, hour, day, month 0-11, full year
    int method = Z_DEFLATED;            // or 0 (stored)
    bool utf8 = false;                  // sets general-purpose flag bit 11
    bool symlink = false;               // unix "made by" with a link mode: data is the target
};

void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& data);
// Names of the entries directly in `dir`, sorted; empty when it does not exist.
std::vector<std::string> ListDir(const std::filesystem::path& dir);

// A fresh folder below the temporary folder, removed (without following links) at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

} // namespace vx::test
