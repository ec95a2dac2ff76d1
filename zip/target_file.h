#pragma once
// A member's (or a saved copy's) target file below an open folder. The content is written into
// a new file under a temporary name beside the target, created exclusively, and renamed onto
// the target name only when it is complete: an existing file there is replaced as a whole and
// never written into, so a hard link, a planted file or a special file under the name never
// receives the bytes, and a failed write leaves the old file as it was.
#include "zip/unique_fd.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>

namespace vx::zip {

// True when `leaf` in `dir` is a file that can be opened for reading (links are not followed).
bool TargetExists(int dir, const std::string& leaf);

// Why an entry under the target name may not be replaced (0 when it may, or when there is
// none): a symbolic link, a folder, a FIFO or device, or a file of another user (whose file
// we must not take away, e.g. in a shared sticky folder) gives EEXIST.
int ReplaceRefusal(int dir, const std::string& leaf);

class TargetFile {
  public:
    TargetFile() = default;
    ~TargetFile(); // discards an uncommitted file
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Creates the new file beside `leaf`; false (with Error()) when the entry under `leaf` may
    // not be replaced or no file can be created.
    bool Create(int dir, const std::string& leaf);
    // False when the file refuses the bytes (a short write).
    bool Write(const char* data, std::size_t size);
    // The open new file, for copying into it.
    int Fd() const { return fd_.Get(); }
    // Sets the modification time when given (the access time stays), closes, and puts the file
    // under the target name. False (with Error()) when any step failed; the new file is gone then.
    bool Commit(std::optional<std::time_t> modified);
    // Removes the new file; the target name keeps what it had.
    void Discard();
    // The errno of the step that failed.
    int Error() const { return error_; }

  private:
    bool Fail(int error);
    UniqueFd fd_;
    int dir_ = -1;
    std::string leaf_;
    std::string temp_;
    int error_ = 0;
};

} // namespace vx::zip
