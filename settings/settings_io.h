#pragma once
// File access of the settings loader by UTF-8 name: POSIX calls on Linux, the wide API on
// Windows. Settings files are read and written as bytes.
#include <string>

namespace vx {

// A file of that name exists and is no folder (links followed).
bool SettingsFileExists(const std::string& name);
// The file's bytes; throws FileError when it cannot be opened or read or is no regular file.
// Never blocks on a pipe or device put in a settings file's place.
std::string ReadFileBytes(const std::string& name);
// Anything of that name exists, a dangling link included.
bool NameTaken(const std::string& name);
// Creates the folder and its missing parents; a folder that cannot be created stays missing.
void CreateFolders(const std::string& path);
// Creates `name` exclusively (never through a link, never over anything that exists) and
// writes `bytes`; throws FileError and leaves nothing behind when that fails.
void WriteNewFile(const std::string& name, const std::string& bytes);

} // namespace vx
