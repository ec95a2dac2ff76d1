#pragma once
// A member's target file, opened below its folder without following a symbolic link and
// written through the caller's output buffer, so large members go out in few system calls.
#include "zip/unique_fd.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vx::zip {

// True when `leaf` in `dir` is a file that can be opened for reading (links are not followed).
bool TargetExists(int dir, const std::string& leaf);

class TargetFile {
  public:
    explicit TargetFile(std::vector<char>& buffer) : buffer_(buffer) {}
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Creates or truncates a regular file; fails for links, folders and other special files.
    bool Create(int dir, const std::string& leaf);
    // False when the file refuses the bytes (a short write).
    bool Write(const char* data, std::size_t size);
    // Writes out what is buffered, sets the modification time when given (the access time
    // stays), and closes. False when buffered bytes could not be written or the close failed.
    bool Close(std::optional<std::time_t> modified);

  private:
    bool Flush();

    std::vector<char>& buffer_;
    std::size_t used_ = 0;
    UniqueFd fd_;
};

} // namespace vx::zip
