// Random bytes as the text sheet's text and geometry: the first 8 bytes set the width, the
// margins, the line height, alignment, word wrap, the page and the per-character widths (zero
// widths included); the rest is the text, one byte per character, bytes from 0xF0 on standing
// for characters beyond the byte range. Layout must end, and every line must take at least one
// character of the text (a line at a break takes the break).
#include "require.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controls/sheet_layout.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "sheet_layout", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    vx::SheetParams params;
    params.clientWidth = data[0] * 2 - 20;
    params.leftDist = data[1] % 64 - 8;
    params.rightDist = data[2] % 64 - 8;
    params.topDist = 4;
    params.lineHeight = data[3] % 32;
    params.align = static_cast<vx::TextAlign>(data[4] % 3);
    params.wordWrap = (data[4] & 0x80) == 0;
    const int page = data[5] % 8;
    const int widthStep = data[6] % 16; // 0: every character has no width
    const int boldExtra = data[7] % 4;
    std::u32string text;
    for (std::size_t i = 8; i < size; ++i)
        text.push_back(data[i] >= 0xF0 ? char32_t(0x10000 + data[i]) : char32_t(data[i]));

    const vx::MeasureFn measure = [&](std::u32string_view piece, const vx::TextStyle& style) {
        int w = 0;
        for (const char32_t c : piece)
            w += static_cast<int>(c % 3) * widthStep + (style.bold ? boldExtra : 0);
        return w;
    };

    const vx::PageChoice choice = vx::SelectPage(text, page);
    Require(choice.page >= 1 && choice.page <= (page < 1 ? 1 : page),
            "page beyond the one asked for");
    Require(choice.anfang >= 1 && choice.anfang <= text.size() + 1, "page start outside the text");
    const std::size_t start = choice.anfang - 1;

    // A line from any position takes at least one character unless it stands at a break
    // (checked at the first positions of the page, to keep an execution short).
    const int right = params.clientWidth - params.leftDist - params.rightDist - 2;
    for (std::size_t pos = start; pos < std::min(text.size(), start + 64); ++pos) {
        const vx::BuiltLine line = vx::BuildLine(text, pos, right, params.wordWrap, {}, measure);
        Require(line.next <= text.size(), "line ends beyond the text");
        Require(line.next > pos || vx::IsBreak(text, pos), "line without a character");
        Require(line.text == text.substr(pos, line.next - pos), "line is not the text it took");
    }

    const auto lines = vx::LayoutSheet(text, start, params, {}, measure);
    Require(lines.size() <= text.size() - std::min(start, text.size()) + 1,
            "more lines than characters");
    std::size_t taken = 0;
    for (const auto& l : lines)
        taken += l.text.size();
    Require(taken <= text.size() - std::min(start, text.size()), "lines repeat text");
    return 0;
}
