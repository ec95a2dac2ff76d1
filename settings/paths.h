#pragma once
// Special folders, the folder placeholders of the host's settings files, drive and folder
// tests, and the administrator test.
//
// Windows: paths keep their drive letters and use "\"; every drive the system has is present,
// A: and B: are the floppy drives, and "[usb]" names the program's drive.
// POSIX mapping: "\" and "/" both separate folders and results use "/". There are no drive
// letters: "C:" stands for the root file system, so "c:\x" names "/x"; drives A and B (floppy
// disks) and D to Z are never present. "[usb]" names the root of the file system that holds the
// running program (its mount point), just as it names the program's drive on Windows.
#include <string>

namespace vx {

inline constexpr int kFolderUserDocuments = 5;    // CSIDL_PERSONAL
inline constexpr int kFolderSharedDocuments = 46; // CSIDL_COMMON_DOCUMENTS

// The folder for a special-folder id (5 or 46), without trailing separator; "" for other ids or
// when the folder is unknown. `owner` is accepted for symmetry with the window API and unused.
std::string GetSpecialFolder(const void* owner, int folderId);
std::string GetUserDocumentsFolder();
std::string GetSharedDocumentsFolder();

// Both separators to the platform's one and doubled separators collapsed (a leading "\\" of a
// Windows network path stays). POSIX: a leading "C:" (either case) becomes the root.
std::string NativePath(const std::string& path);
// The path starts at a root: a separator, or on Windows a drive ("x:").
bool IsAbsolutePath(const std::string& path);
// Lower-cased (ASCII) where the file system ignores case (Windows), as written elsewhere.
std::string PathCase(const std::string& path);

// Finds `placeholder` (exact case) and leaves only what follows it; false when absent.
bool StripPlaceholder(std::string& text, const std::string& placeholder);
// Expands "[userfolder]", "[user]", "[shared]" and "[usb]" (exact case; whatever stands before
// a placeholder is dropped) and returns the native path with a trailing separator; "" stays "".
std::string ExpandFolderPlaceholders(const std::string& text);
// The folder a bare "[usb]" names: the program's drive root (POSIX: mount point) + "vextorin".
std::string UsbFolder();

// The path begins with "a:" or "b:" (either case).
bool IsFloppyPath(const std::string& path);
// Whether the drive exists and holds a medium (POSIX: only "C", the root file system). Never
// shows a system dialog. A character that is no letter raises ConversionError "Laufwerk nicht
// vorhanden".
bool DrivePresent(char letter);
// Whether the path names an existing folder the process may enter; "A:" and "B:" (upper case)
// only when their drive is present. Does not change the current directory.
bool FolderReachable(const std::string& path);

// The copy path at program start: the floppy drive "A:\" on Windows, "" on POSIX (loading
// then fills in the data folder).
std::string StartCopyPath();
// The process's current directory with a trailing separator; "" when unknown.
std::string ProcessCurrentFolder();

bool IsAdministrator();

} // namespace vx
