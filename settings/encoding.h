#pragma once
// Host settings files, server replies and zip member names are Windows-1252 bytes. Text that
// already forms valid UTF-8 is taken as it is; anything else is decoded from Windows-1252.
#include <string>
#include <string_view>

namespace vx {

bool IsValidUtf8(std::string_view bytes);
std::string Windows1252ToUtf8(std::string_view bytes); // always decodes
std::string DecodeHostText(std::string_view bytes);    // UTF-8 as is, else Windows-1252
// Text on its way out (request fields, proxy credentials): each character as its Windows-1252
// byte. A character the code page lacks keeps its UTF-8 bytes, and bytes that are not UTF-8
// stay as they are, so nothing is lost.
std::string Utf8ToWindows1252(std::string_view text);

// Characters of UTF-8 text: their count, and the first `n` of them.
std::size_t Utf8Length(std::string_view text);
std::string Utf8Prefix(std::string_view text, std::size_t n);

} // namespace vx
