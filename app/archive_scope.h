#pragma once
// Small pieces that the download and the save step share.
#include <string>

#include "platform/path.h"
#include "zip/mini_zip.h"

namespace vx {

// The folder part of a path, with its separator ("" for a bare name).
inline std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of(platform::kPathSeps);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Lends an archive inside the download folder to the zip component for one use; the component
// must not keep a descriptor number that is closed afterwards.
class ArchiveScope {
  public:
    ArchiveScope(TMiniZip& zip, int folder, const std::string& name) : zip_(zip) {
        zip_.ZipFileAt(folder, name);
    }
    ~ArchiveScope() { zip_.ZipFileName(std::string()); }
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;

  private:
    TMiniZip& zip_;
};

} // namespace vx
