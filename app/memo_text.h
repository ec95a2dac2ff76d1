#pragma once
// Server text for a memo. A memo lays a paragraph out as a whole, and the time for that grows
// much faster than the paragraph: a one-line reply of 1 MiB would hold the window for minutes.
// Display lines are therefore cut into pieces that lay out at once.
#include <QString>

#include <string>

namespace vx {

// The longest display line a memo is given, in UTF-16 characters.
inline constexpr qsizetype kMemoLineChars = 4096;

// `text` with a line break inserted wherever a line would grow past `maxChars` characters:
// after the last blank of the line's final quarter, else right there (never inside a
// surrogate pair). Shorter lines stay as they are; "\n" and "\r" both end a line.
QString BreakLongLines(const QString& text, qsizetype maxChars = kMemoLineChars);

// A text whose lines end in CR LF as the memo shows it: plain line breaks, none after the
// last line, long lines broken as above.
QString MemoText(const std::string& crlfText);

} // namespace vx
