/*
 * Pure formatting for the progress display: a clamped, rounded percentage and byte counts grouped
 * in threes and padded to ten characters, which the label text combines.
 */
#include "transfer/progress_rules.h"

#include <algorithm>
#include <cmath>

namespace vx {

int ProgressPercent(std::int64_t value, std::int32_t expected) {
    // A value above expected gives over 100 and is clamped; 1 of 8 is 12.5 and rounds to 12, while
    // 3 of 8 is 37.5 and rounds to 38.
    const double percent = static_cast<double>(value) / static_cast<double>(expected) * 100.0;
    // nearbyint rounds in the default mode: to nearest, exact halves to the even neighbour.
    const double rounded = std::nearbyint(percent);
    return static_cast<int>(std::clamp(rounded, 0.0, 100.0));
}

std::string FormatCount10(std::int64_t n, const std::string& groupSep) {
    const bool negative = n < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string body;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit with a multiple of three digits after it: "1234567"
        // with "." gives "1.234.567", nine characters, padded with one blank.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            body += groupSep;
            // Counts the bytes that are not UTF-8 continuation bytes, so a multi-byte separator
            // counts as one character.
            for (const char c : groupSep)
                chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        body += digits[i];
        ++chars;
    }
    if (negative) {
        body.insert(0, "-");
        ++chars;
    }
    return chars < 10 ? std::string(10 - chars, ' ') + body : body;
}

std::string TransferLabelText(std::int64_t value, std::int64_t expected,
                              const std::string& groupSep) {
    return "\xC3\x9C" "bertragen: " + FormatCount10(value, groupSep) + " von " +
           FormatCount10(expected, groupSep);
}

} // namespace vx
