#pragma once
// The process-wide table of interface colours, as Windows colour references 0x00BBGGRR.
#include <cstdint>
#include <string>

namespace vx {

using ColorRef = std::uint32_t;

struct ColorTable {
    ColorRef WindowBackground = 0;
    ColorRef SheetBackground = 0;
    ColorRef ButtonBar = 0;
    ColorRef DecorationStrip = 0;
};

// Fills the table with the fixed interface colours; the scheme name is not used.
void SetColorScheme(const std::string& schemeName);
const ColorTable& Colors();
void ResetColors(); // back to the all-zero start state (tests)

constexpr ColorRef Rgb(int r, int g, int b) {
    return static_cast<ColorRef>(r & 0xFF) | (static_cast<ColorRef>(g & 0xFF) << 8) |
           (static_cast<ColorRef>(b & 0xFF) << 16);
}

} // namespace vx
