#pragma once
// A fresh private folder below the temporary folder, removed with everything in it at the end.
#include <filesystem>
#include <string>

namespace vx::test {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; } // no trailing '/'
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes `content` to `path`, creating missing folders.
void WriteFile(const std::filesystem::path& path, const std::string& content);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// A port on 127.0.0.1 that was free a moment ago (nothing listens on it when this returns).
int FreePort();

} // namespace vx::test
