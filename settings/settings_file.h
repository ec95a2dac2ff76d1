#pragma once
// Finding and reading the host's settings files, and writing the per-user file.
#include <string>

#include "settings/settings_io.h"
#include "settings/text.h"

namespace vx {

// "vextorin4.ini" in `folder`; sets MainSettingsFile and UserSettingsFile. When its "Datapath"
// in section "Data" begins with "[user", the per-user file "<name>-my.ini" in that expanded
// folder becomes UserSettingsFile and is created when nothing of that name exists yet (may
// throw FileError). Returns the main file's path.
std::string LocateSettingsFile(const std::string& folder);

// One value through the ini reader, decoded to UTF-8, cut before its first "*" and trimmed;
// `fallback` (cut and trimmed likewise) when the file or the key is missing. Never throws.
std::string ReadIniValue(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& fallback);
// The expanded "datapath" of section "data".
std::string DataFolderFromIni(const std::string& file);

// Writes the lower-cased "[print]" and "[international]" sections of `mainFile` as a new file
// `userFile` (folders created), lines ended by CR LF, bytes as stored. Never replaces an
// existing file. Throws FileError when the main file cannot be read or the file not created.
void CreateUserSettingsFile(const std::string& mainFile, const std::string& userFile);
// From the first `header` in `text` up to the next "[" (line breaks included), or "".
std::string ExtractSection(const std::string& header, const std::string& text);

} // namespace vx
