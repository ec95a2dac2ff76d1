/*
 * Lays out the text sheet's coded text. A "^" followed by f, k, u or c toggles bold, italic,
 * underline or highlight, "^p" ends a page and "\r" ends a line. BuildLine takes characters from a
 * start position up to the next break, packing whole words below the right limit when wrapping. It
 * measures the pieces through the caller's measure function, each in the style current at that
 * point. LayoutSheet repeats this line by line, carrying the style from each line into the next
 * and positioning every line. SelectPage finds where a given page begins.
 */
#include "controls/sheet_layout.h"

namespace vx {

void ApplyStyleCode(char32_t code, TextStyle& style) {
    switch (code) {
    case U'f':
        style.bold = !style.bold;
        break;
    case U'k':
        style.italic = !style.italic;
        break;
    case U'u':
        style.underline = !style.underline;
        break;
    case U'c':
        style.highlight = !style.highlight;
        break;
    default:
        break;
    }
}

void ApplyStyleCodes(std::u32string_view text, TextStyle& style) {
    // Each caret consumes the character after it, so "^^" toggles nothing and does not start a new
    // code, and a caret at the very end is skipped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'^')
            continue;
        if (i + 1 < text.size())
            ApplyStyleCode(text[i + 1], style);
        ++i;
    }
}

namespace {

bool IsUnmeasured(char32_t c) {
    // Backspace, tab, LF and CR take no width. MeasurePiece strips them, and a piece made only of
    // them measures 0 without calling measure.
    return c == 8 || c == 9 || c == 10 || c == 13;
}

int MeasurePiece(std::u32string_view piece, const TextStyle& style, const MeasureFn& measure) {
    std::u32string clean;
    clean.reserve(piece.size());
    for (char32_t c : piece)
        if (!IsUnmeasured(c))
            clean.push_back(c);
    return clean.empty() ? 0 : measure(clean, style);
}

// True when cutting a word to `len` characters would separate a "^" from its code letter.
bool SplitsCode(std::u32string_view word, std::size_t len) {
    std::size_t i = 0;
    // A code pair is stepped over as a unit. The cut splits a code only when a caret's letter lies
    // at index len, still inside the word.
    while (i < len) {
        if (word[i] == U'^') {
            if (i + 1 == len && len < word.size())
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

int MeasureCoded(std::u32string_view text, TextStyle& style, const MeasureFn& measure) {
    int width = 0;
    std::size_t pos = 0;
    // The test is <= so that an empty tail after the last code is still visited, and a caret as
    // the last character moves pos past the end. For example, "a^fb" measures "a" in the given
    // style, turns bold on, then measures "b" in bold; style keeps the change for the caller.
    while (pos <= text.size()) {
        const std::size_t caret = text.find(U'^', pos);
        const std::size_t end = caret == std::u32string_view::npos ? text.size() : caret;
        width += MeasurePiece(text.substr(pos, end - pos), style, measure);
        if (caret == std::u32string_view::npos)
            break;
        if (caret + 1 < text.size())
            ApplyStyleCode(text[caret + 1], style);
        pos = caret + 2;
    }
    return width;
}

bool IsBreak(std::u32string_view text, std::size_t pos) {
    // The last character always counts as a break, so it never enters a line.
    if (pos + 1 >= text.size())
        return true;
    return text[pos] == U'\r' || (text[pos] == U'^' && text[pos + 1] == U'p');
}

BuiltLine BuildLine(std::u32string_view text, std::size_t start, int rightLimit, bool wordWrap,
                    TextStyle style, const MeasureFn& measure) {
    BuiltLine line;
    // A start at or past the end gives an empty line whose next stays at start.
    if (start >= text.size()) {
        line.next = start;
        return line;
    }
    std::size_t scan = start;
    if (!wordWrap) {
        while (!IsBreak(text, scan))
            ++scan;
        line.text = text.substr(start, scan - start);
        line.width = MeasureCoded(line.text, style, measure);
        line.next = scan;
        return line;
    }
    while (!IsBreak(text, scan)) {
        std::size_t end = scan;
        // A word runs up to and including its first space, or up to the next break.
        while (!IsBreak(text, end)) {
            if (text[end++] == U' ')
                break;
        }
        const std::u32string_view word = text.substr(scan, end - scan);
        // The word is measured on a copy of the style, which is kept only if the word is taken.
        // Because the test is strict, a line never reaches rightLimit.
        TextStyle after = style;
        const int width = MeasureCoded(word, after, measure);
        if (line.width + width < rightLimit) {
            line.text += word;
            line.width += width;
            style = after;
            scan = end;
            continue;
        }
        if (line.text.empty()) {
            // A word wider than the whole area: keep the longest head that fits, at least
            // one character (a code together with its letter).
            std::size_t keep = 0;
            int keptWidth = 0;
            // Heads are tried from one character short of the whole word downwards, skipping
            // lengths that split a code. For example, six characters of 10 pixels each with
            // rightLimit 50: length 5 gives 50, which is not less, so 4 is kept at 40.
            for (std::size_t len = word.size() - 1; len >= 1; --len) {
                if (SplitsCode(word, len))
                    continue;
                TextStyle probe = style;
                const int w = MeasureCoded(word.substr(0, len), probe, measure);
                if (w < rightLimit) {
                    keep = len;
                    keptWidth = w;
                    break;
                }
            }
            // When nothing fits, one character (or a caret with its letter) is taken even though
            // it is too wide, so every call moves forward.
            if (keep == 0) {
                keep = (word[0] == U'^' && word.size() > 1) ? 2 : 1;
                TextStyle probe = style;
                keptWidth = MeasureCoded(word.substr(0, keep), probe, measure);
            }
            line.text += word.substr(0, keep);
            line.width = keptWidth;
            scan += keep;
        }
        // A word that does not fit after others ends the line, and next then points at that word.
        break;
    }
    line.next = scan;
    return line;
}

int LineX(TextAlign align, int left, int rightLimit, int width) {
    switch (align) {
    case TextAlign::Right:
        return rightLimit - width;
    case TextAlign::Center:
        // Centring counts from 0, not from left: rightLimit 200 and width 60 give 70, and Right
        // gives 140.
        return (rightLimit - width) / 2;
    case TextAlign::Left:
        break;
    }
    return left;
}

std::vector<PlacedLine> LayoutSheet(std::u32string_view text, std::size_t start,
                                    const SheetParams& params, TextStyle style,
                                    const MeasureFn& measure) {
    std::vector<PlacedLine> out;
    if (text.empty())
        return out;
    // For example, clientWidth 300 with leftDist 10 and rightDist 10 gives left 12 and rightLimit
    // 278.
    const int left = params.leftDist + 2;
    const int right = params.clientWidth - params.leftDist - params.rightDist - 2;
    int y = params.topDist;
    std::size_t pos = start;
    bool pageEnd = false;
    // At least one line is placed. The loop stops at a page end or when fewer than two characters
    // remain.
    do {
        BuiltLine line = BuildLine(text, pos, right, params.wordWrap, style, measure);
        // Each line keeps the style in force at its start, and ApplyStyleCodes then advances the
        // style over the line's codes for the next line.
        PlacedLine placed{line.text, style, LineX(params.align, left, right, line.width), y};
        ApplyStyleCodes(line.text, style);
        out.push_back(std::move(placed));
        y += params.lineHeight;
        pos = line.next;
        // A break after the line is skipped, together with the LF that follows a CR. For "^p" only
        // the caret is skipped, but pageEnd stops the layout.
        if (pos < text.size() && IsBreak(text, pos)) {
            pageEnd = text[pos] == U'^' && pos + 1 < text.size() && text[pos + 1] == U'p';
            ++pos;
            if (pos < text.size() && text[pos] == U'\n')
                ++pos;
        }
    } while (pos + 1 < text.size() && !pageEnd);
    return out;
}

std::u32string JoinSheetLines(const std::vector<std::u32string>& lines) {
    std::u32string text;
    // Every line, the last included, ends with CR LF, and an empty list gives empty text.
    for (const auto& l : lines) {
        text += l;
        text += U"\r\n";
    }
    return text;
}

PageChoice SelectPage(std::u32string_view text, int n) {
    if (n < 1)
        n = 1;
    PageChoice choice;
    // Each "^p" starts the next page, and the search stops on reaching page n; a code in the last
    // two characters starts none. For example, "^p" at index 2 gives anfang 5, the 1-based
    // position of the character at index 4.
    for (std::size_t i = 0; choice.page != n && i + 2 < text.size(); ++i) {
        if (text[i] == U'^' && text[i + 1] == U'p') {
            ++choice.page;
            choice.anfang = i + 3; // 1-based position after the code's two characters
        }
    }
    return choice;
}

} // namespace vx
