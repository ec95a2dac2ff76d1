#pragma once
// What a text sheet says to a screen reader: the shown page as plain text. Qt-free.
#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

// The text from `start` (0-based) up to the next "^p" page end or the end, without the style
// codes ("^" and the letter after it) and without BS; a CR LF, a lone CR or a lone LF becomes
// one "\n", a TAB a blank; line breaks at the end are dropped.
std::u32string PlainSheetText(std::u32string_view text, std::size_t start);

} // namespace vx
