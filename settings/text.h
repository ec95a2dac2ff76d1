#pragma once
// Field splitting at the process-wide separator, replacing, trimming and hexadecimal text.
// All functions work on byte strings; only the blank (code 32) counts as white space.
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// The process-wide field separator, ';' at start. Change it only through FieldSepGuard.
char FieldSep();
void SetFieldSep(char sep); // prefer FieldSepGuard; ModuleListToCodes sets ';' and leaves it

// Sets the separator for a scope and restores the previous one on every exit.
class FieldSepGuard {
  public:
    explicit FieldSepGuard(char sep);
    ~FieldSepGuard();
    FieldSepGuard(const FieldSepGuard&) = delete;
    FieldSepGuard& operator=(const FieldSepGuard&) = delete;

  private:
    char previous_;
};

// Cuts the first field off `text` into `field`; an empty first field gives "".
void SplitFirst(std::string& text, std::string& field);
// The n-th field (1-based): an empty field reads as " ", a number beyond the last field or
// below 1 gives "", the last field runs to the end of the text.
std::string GetField(const std::string& text, std::int32_t n);

// Replaces every occurrence of `from`, also those formed by a replacement with its neighbours.
// When `to` contains `from`, each occurrence present is replaced once (no endless loop).
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// Splits text into lines at CR LF, lone CR and lone LF, as a text list does; a final line
// break adds no empty line, and "" has no lines.
std::vector<std::string> SplitLines(const std::string& text);
// Joins lines with CR LF after every line, the last one included.
std::string JoinLines(const std::vector<std::string>& lines);

// Lower case for the ASCII letters A-Z only; other bytes (also UTF-8 sequences) stay.
std::string LowerAscii(std::string text);

std::string TrimLeadingBlanks(const std::string& text);
std::string TrimTrailingBlanks(const std::string& text);
std::string TrimBlanks(const std::string& text);

// Appends the path separator to a non-empty path that does not end with one.
std::string AddBackslash(const std::string& path);

// Upper-case hexadecimal digits only; any other character counts as -1. 32-bit wrap-around;
// at most the first 33 characters are read.
std::int32_t HexToInt(const std::string& text);
std::uint8_t HexToByte(const std::string& text);
std::string HexToBytes(const std::string& text); // pairs of digits; an odd last one is ignored

} // namespace vx
