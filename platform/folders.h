#pragma once
// The user's documents folder and the folder shared by all users, without trailing separator.
// XDG_DOCUMENTS_DIR / XDG_PUBLICSHARE_DIR from the environment, then the user-dirs.dirs file in
// $XDG_CONFIG_HOME (else ~/.config), falling back to ~/Documents and ~/Public. Empty when no
// home folder is known.
#include <string>

namespace vx::platform {

std::string UserDocumentsFolder();
std::string SharedDocumentsFolder();

// Folder of the running program file, with a trailing separator; empty when unknown.
std::string ProgramFolder();
// The mount point of the file system holding `path` (which must exist), with a trailing
// separator; "/" when it cannot be determined.
std::string MountRootOf(const std::string& path);

} // namespace vx::platform
