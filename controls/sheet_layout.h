#pragma once
// Line building, alignment and page selection of the text sheet, over a measuring callback so
// that they run with the real font as well as with a fixed-width measure. Qt-free.
// Texts are code-point strings; positions are 0-based here (the sheet's properties are 1-based).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The four style switches that "^f", "^k", "^u" and "^c" toggle.
struct TextStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool highlight = false;
    bool operator==(const TextStyle&) const = default;
};

enum class TextAlign { Left, Right, Center };

// Pixel width of a piece of text without codes in the given style.
using MeasureFn = std::function<int(std::u32string_view piece, const TextStyle& style)>;

// Applies the code character that follows a "^"; unknown characters change nothing.
void ApplyStyleCode(char32_t code, TextStyle& style);
// Applies every code of `text` in order, as drawing a line does.
void ApplyStyleCodes(std::u32string_view text, TextStyle& style);

// Width of a text with codes: the codes have no width, BS, TAB, LF and CR are left out, and
// each code changes `style` for the pieces after it (so a word between "^f" codes is bold).
int MeasureCoded(std::u32string_view text, TextStyle& style, const MeasureFn& measure);

// True at the last character, at a CR and at a "^p" page end; also true beyond the text.
bool IsBreak(std::u32string_view text, std::size_t pos);

struct BuiltLine {
    std::u32string text; // codes included
    int width = 0;       // includes the trailing blank of the last word
    std::size_t next = 0;
};

// Builds one line from `start`. With word wrap, a word is taken while the running width stays
// below `rightLimit`; a first word that is too wide is cut, and at least one character (a
// code with its letter) is always taken so that layout ends even on a too narrow sheet.
// `style` is the state at the line's start; it is not changed (measuring works on a copy).
BuiltLine BuildLine(std::u32string_view text, std::size_t start, int rightLimit, bool wordWrap,
                    TextStyle style, const MeasureFn& measure);

// x of a line of width w between the left edge and the right limit. The centred formula
// leaves the left edge out, as the sheet has always drawn it.
int LineX(TextAlign align, int left, int rightLimit, int width);

struct SheetParams {
    int clientWidth = 0;
    int leftDist = 0;
    int rightDist = 0;
    int topDist = 0;
    int lineHeight = 0;
    TextAlign align = TextAlign::Left;
    bool wordWrap = true;
};

struct PlacedLine {
    std::u32string text; // codes included; drawing applies them from `style` on
    TextStyle style;     // the switches when the line's drawing starts
    int x = 0;
    int y = 0;
};

// Lays out the display from `start` (0-based) until a page end or the end of the text.
// `style` holds the switches set from the font at paint start (highlight off).
std::vector<PlacedLine> LayoutSheet(std::u32string_view text, std::size_t start,
                                    const SheetParams& params, TextStyle style,
                                    const MeasureFn& measure);

// Lines joined, each followed by CR LF: the text the sheet shows.
std::u32string JoinSheetLines(const std::vector<std::u32string>& lines);

struct PageChoice {
    int page = 1;           // the page reached (the last one when N lies beyond it)
    std::size_t anfang = 1; // 1-based start of that page
};

// Page N of the text: pages end at "^p"; N below 1 counts as 1.
PageChoice SelectPage(std::u32string_view text, int n);

} // namespace vx
