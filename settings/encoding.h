#pragma once
// Host settings files, server replies and zip member names are Windows-1252 bytes. Text that
// already forms valid UTF-8 is taken as it is; anything else is decoded from Windows-1252.
#include <string>
#include <string_view>

namespace vx {

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes); // always decodes
std::string DecodeHostText(std::string_view bytes);    // UTF-8 as is, else Windows-1252

} // namespace vx
