#pragma once
// Test helpers: real zip archives written with minizip's zip.h writer, files, scratch folders.
#include <minizip/zip.h>

#include "scratch_dir.h" // ScratchDir, ReadFile, WriteFile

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

// Names of the entries directly in `dir`, sorted; empty when it does not exist.
std::vector<std::string> ListDir(const std::filesystem::path& dir);


} // namespace vx::test
