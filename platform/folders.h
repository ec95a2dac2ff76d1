#pragma once
// The user's documents folder and the folder shared by all users, without trailing separator.
// XDG user dirs (xdg-user-dir, then ~/.config/user-dirs.dirs), falling back to
// ~/Documents and ~/Public. Empty when no home folder is known.
#include <string>

namespace vx::platform {

std::string UserDocumentsFolder();
std::string SharedDocumentsFolder();

} // namespace vx::platform
