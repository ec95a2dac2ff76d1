/*
 * Produces the plain text of the page shown from a 0-based start: style codes and BS vanish, line
 * ends fold to "\n", and reading stops at the first "^p".
 */
#include "controls/sheet_text.h"

namespace vx {

std::u32string PlainSheetText(std::u32string_view text, std::size_t start) {
    std::u32string plain;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'^') {
            if (i + 1 < text.size() && text[i + 1] == U'p')
                break; // the page shown ends here
            // A "^" as the last character also ends the loop, since i then passes the end.
            ++i;       // a style code draws nothing
            continue;
        }
        if (c == U'\r') {
            if (i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
            plain += U'\n';
        } else if (c == U'\t') {
            plain += U' ';
        } else if (c != U'\b') {
            plain += c;
        }
    }
    while (!plain.empty() && plain.back() == U'\n')
        plain.pop_back();
    return plain;
}

} // namespace vx
