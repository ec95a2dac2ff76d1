#pragma once
// Sizing and button placement of the message dialog. Qt-free.
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Button flags and the results they give.
enum MsgButton : std::uint16_t { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
enum MsgResult : int { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

constexpr int kMsgMaxWidth = 800;
constexpr int kMsgPictureColumn = 57;

// Cuts a message at each CR LF; a trailing empty part gives no line, inner empty parts give
// empty lines. Each continuation keeps at most 10000 characters.
std::vector<std::u32string> SplitMessage(const std::u32string& msg);

struct MsgSize {
    int width = 0;
    int height = 0;
};

// Outer size for lines whose widest measures `widest` pixels: width W x 1.1 rounded + picture
// column + 90 (at most 800), height lines x (lineHeight + 3) + 78.
MsgSize MessageOuterSize(int widest, int lineCount, int lineHeight);

// Width after making room for the visible buttons: 2 buttons need 240, 3 need 360.
int WidenForButtons(int width, std::uint16_t buttons);

struct ButtonLefts {
    int yes, no, ok, cancel;
};

// Left edges of the buttons on a bar `barWidth` wide. The sets Yes+No, Yes+No+Cancel, OK and
// OK+Cancel are centred on the bar; any other set keeps `design`.
ButtonLefts PlaceButtons(std::uint16_t buttons, int barWidth, int buttonWidth,
                         const ButtonLefts& design);

struct GlyphCaptionPlace {
    int glyphLeft, glyphTop, captionLeft, captionTop;
};

// A button's picture and caption side by side, `spacing` apart: the pair centred across the
// button, each of them centred vertically (the speed buttons' layout). Odd pixels go right/down.
GlyphCaptionPlace PlaceGlyphAndCaption(int buttonWidth, int buttonHeight, int glyphWidth,
                                       int glyphHeight, int captionWidth, int captionHeight,
                                       int spacing);

} // namespace vx
