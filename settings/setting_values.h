#pragma once
// Value rules of the key table that need more than a number: module lists, scrambled
// passwords, netmode names, crossbox marks.
#include <cstdint>
#include <string>

namespace vx {

// The module names of a ";"-separated list as codes "1".."9", "a", "h", "f", "g" joined by
// ";". Items are lower-cased but not trimmed; unknown items are skipped. Sets FieldSep to ";"
// and leaves it so.
std::string ModuleListToCodes(std::string text);

// Seed of the generator that scrambles proxy passwords in the settings file; whatever writes
// scrambled passwords uses the same value. "VX04" in ASCII.
inline constexpr std::uint32_t kPasswordSeed = 0x56583034u;
// Upper-case hexadecimal pairs XOR the generator's key stream (bytes 32..255); the result
// is the byte string as stored (Windows-1252).
std::string UnscramblePassword(const std::string& text);

// "client" 2, "server" 1, "automatic" 3, "master" 4, "folder" 5, "cd" 8, "usb" 9, else 0.
std::int32_t NetModeOf(const std::string& value);

// The crossbox mark: the value itself, or the character whose code "#n" or "n" (1..255)
// gives, as UTF-8.
std::string CrossboxMark(const std::string& value);

} // namespace vx
