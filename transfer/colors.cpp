/*
 * Holds one process-wide colour table: SetColorScheme writes fixed values into it and ResetColors
 * zeroes it again.
 */
#include "transfer/colors.h"

namespace vx {
namespace {
ColorTable g_colors;
}

void SetColorScheme(const std::string& /*schemeName*/) {
    g_colors.WindowBackground = 0xE8E8EA;
    g_colors.SheetBackground = 0xE8E8EA;
    g_colors.ButtonBar = 0xD0D0D0;
    g_colors.DecorationStrip = 0xE8E8E8;
}

const ColorTable& Colors() { return g_colors; }
void ResetColors() { g_colors = ColorTable{}; }

} // namespace vx
