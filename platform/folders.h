#pragma once
// The user's documents folder and the folder shared by all users, without trailing separator.
// POSIX: XDG_DOCUMENTS_DIR / XDG_PUBLICSHARE_DIR from the environment, then the user-dirs.dirs
// file in $XDG_CONFIG_HOME (else ~/.config), falling back to ~/Documents and ~/Public; empty
// when no home folder is known. Windows: the known folders Documents and Public Documents;
// empty when the shell cannot name them.
#include <string>

namespace vx::platform {

std::string UserDocumentsFolder();
std::string SharedDocumentsFolder();

// Folder of the running program file, with a trailing separator; empty when unknown.
std::string ProgramFolder();
// The mount point of the file system holding `path` (which must exist), with a trailing
// separator; "/" when it cannot be determined. Windows: the volume path ("C:\\", or a mounted
// folder), "\\" when it cannot be determined.
std::string MountRootOf(const std::string& path);

} // namespace vx::platform
