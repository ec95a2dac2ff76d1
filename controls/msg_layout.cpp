/*
 * Arithmetic for the message dialog: splitting the text into lines, sizing the dialog from its
 * widest line, and positioning the buttons and a button's glyph and caption.
 */
#include "controls/msg_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vx {

std::vector<std::u32string> SplitMessage(const std::u32string& msg) {
    std::vector<std::u32string> lines;
    std::u32string rest = msg;
    for (std::size_t cut = rest.find(U"\r\n"); cut != std::u32string::npos;
         cut = rest.find(U"\r\n")) {
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + 2, 10000);
    }
    if (!rest.empty())
        lines.push_back(rest);
    return lines;
}

MsgSize MessageOuterSize(int widest, int lineCount, int lineHeight) {
    // For example, widest 200 gives 220 + 57 + 90 = 367. Three lines of height 16 give 3 x 19 + 78
    // = 135.
    const int width = static_cast<int>(std::lround(widest * 1.1)) + kMsgPictureColumn + 90;
    return {std::min(width, kMsgMaxWidth), lineCount * (lineHeight + 3) + 78};
}

int WidenForButtons(int width, std::uint16_t buttons) {
    // Only the four flag bits are counted, so one or four buttons leave the width unchanged.
    switch (std::popcount(static_cast<unsigned>(buttons & 0xF))) {
    case 2:
        return std::max(width, 240);
    case 3:
        return std::max(width, 360);
    default:
        return width;
    }
}

ButtonLefts PlaceButtons(std::uint16_t buttons, int barWidth, int buttonWidth,
                         const ButtonLefts& design) {
    const int h = barWidth / 2;
    const int half = buttonWidth / 2;
    ButtonLefts at = design;
    // The switch matches the exact flag set, so any extra bit falls back to the design positions.
    switch (buttons) {
    case mbYes | mbNo:
        // With a bar of 300 and buttons of 75 (h 150, half 37): Yes+No puts Yes at 73 and No at
        // 152, and Yes+No+Cancel puts Yes at 34, No at 113 and Cancel at 191.
        at.yes = h - buttonWidth - 2;
        at.no = h + 2;
        break;
    case mbYes | mbNo | mbCancel:
        at.no = h - half;
        at.yes = h - buttonWidth - half - 4;
        at.cancel = h + half + 4;
        break;
    case mbOK:
        at.ok = h - half;
        break;
    case mbOK | mbCancel:
        at.ok = h - buttonWidth - 2;
        at.cancel = h + 2;
        break;
    default:
        break;
    }
    return at;
}

GlyphCaptionPlace PlaceGlyphAndCaption(int buttonWidth, int buttonHeight, int glyphWidth,
                                       int glyphHeight, int captionWidth, int captionHeight,
                                       int spacing) {
    // With a button 100 wide, glyph 16, spacing 4 and caption 40, the glyph starts at 20 and the
    // caption at 40.
    const int left = (buttonWidth - (glyphWidth + spacing + captionWidth)) / 2;
    return {left, (buttonHeight - glyphHeight) / 2, left + glyphWidth + spacing,
            (buttonHeight - captionHeight) / 2};
}

} // namespace vx
