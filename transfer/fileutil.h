#pragma once
// Small file-name and display helpers shared by the wizard, the transfer window and the
// host settings. None of them shows a message.
#include <cstdint>
#include <string>

namespace vx {

// Size in bytes of the file (a folder counts as 0); -1 when nothing of that name exists.
std::int64_t FileSizeOf(const std::string& fileName);
// Replaces the extension of the name part ("exe" and ".exe" alike; "" removes it). The folder
// part ends at the last '/', '\' or ':'.
std::string ReplaceFileExt(const std::string& fileName, const std::string& ext);
// The text before its last '.', or the text unchanged when it has none (a dot in a folder
// name counts too).
std::string StripFileExt(const std::string& text);
// The temporary folder with a trailing separator.
std::string TempFolder();
// Every lower-case "<br>" replaced by CR LF.
std::string BrToLineBreaks(const std::string& text);

} // namespace vx
