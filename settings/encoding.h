#pragma once
// Host settings files, server replies and zip member names are Windows-1252 bytes. Text that
// already forms valid UTF-8 is taken as it is; anything else is decoded from Windows-1252.
#include <string>
#include <string_view>

namespace vx {

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes); // always decodes
std::string DecodeHostText(std::string_view bytes);    // UTF-8 as is, else Windows-1252

// Characters of UTF-8 text: their count, and the first `n` of them.
std::size_t Utf8Length(std::string_view text);
std::string Utf8Prefix(std::string_view text, std::size_t n);

} // namespace vx
