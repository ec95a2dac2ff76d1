#pragma once
// Special folders, the folder placeholders of the host's settings files, drive and folder
// tests, and the administrator test.
//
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

// "\" to "/", doubled separators collapsed, and a leading "C:" (either case) to the root.
std::string NativePath(const std::string& path);

// Finds `placeholder` (exact case) and leaves only what follows it; false when absent.
bool StripPlaceholder(std::string& text, const std::string& placeholder);
// Expands "[userfolder]", "[user]", "[shared]" and "[usb]" (exact case; whatever stands before
// a placeholder is dropped) and returns the native path with a trailing separator; "" stays "".
std::string ExpandFolderPlaceholders(const std::string& text);
// The folder a bare "[usb]" names: the program's mount point + "vextorin/".
std::string UsbFolder();

// The path begins with "a:" or "b:" (either case).
bool IsFloppyPath(const std::string& path);
// Whether the drive exists: only "C" (the root file system) does. A character that is no
// letter raises ConversionError "Laufwerk nicht vorhanden".
bool DrivePresent(char letter);
// Whether the path names an existing folder the process may enter. Does not change the
// current directory.
bool FolderReachable(const std::string& path);

bool IsAdministrator();

} // namespace vx
