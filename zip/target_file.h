#pragma once
// A member's target file, opened below its folder without following a symbolic link. Writes go
// straight to the file: the member reader hands out large pieces, so no buffer is needed here.
#include "zip/unique_fd.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace vx::zip {

// True when `leaf` in `dir` is a file that can be opened for reading (links are not followed).
bool TargetExists(int dir, const std::string& leaf);

class TargetFile {
  public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Creates or truncates a regular file; fails for links, folders and other special files.
    // A new file takes one system call; an existing one is checked before it is written.
    bool Create(int dir, const std::string& leaf);
    // False when the file refuses the bytes (a short write).
    bool Write(const char* data, std::size_t size);
    // Sets the modification time when given (the access time stays), and closes. False when
    // the close failed.
    bool Close(std::optional<std::time_t> modified);

  private:
    UniqueFd fd_;
};

} // namespace vx::zip
