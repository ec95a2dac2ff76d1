#pragma once
// Windows build only: for the scope of a drive or file test, a missing disk (an empty floppy
// drive) answers with an error instead of the system's "insert a disk" dialog.
#include <windows.h>

namespace vx::win {

class QuietDriveErrors {
  public:
    QuietDriveErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
    ~QuietDriveErrors() { ::SetThreadErrorMode(previous_, nullptr); }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

  private:
    DWORD previous_ = 0;
};

} // namespace vx::win
