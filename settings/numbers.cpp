/*
 * Parses integers and decimals written in the host's notation. StrToInt turns a failed integer
 * parse into the framework's German conversion error. Both parsers return nullopt for any text
 * that is not entirely the number.
 */
#include "settings/numbers.h"

#include <charconv>
#include <string>

#include "settings/errors.h"

namespace vx {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int32_t> ParseInt32(std::string_view s) {
    bool negative = false;
    // The sign comes before any hexadecimal prefix: "-$10" is -16, while "$-10" is rejected.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s.front() == '$') {
        hex = true;
        s.remove_prefix(1);
    } else if (!s.empty() && (s.front() == 'x' || s.front() == 'X')) {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    // A bare sign or prefix such as "-" or "0x" has no digits and fails.
    if (s.empty())
        return std::nullopt;
    if (hex) {
        // Leading zeros do not count toward the eight-digit limit, so "$000000001" is 1.
        while (s.size() > 1 && s.front() == '0')
            s.remove_prefix(1);
        if (s.size() > 8)
            return std::nullopt;
        std::uint32_t v = 0;
        for (const char c : s) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            v = v * 16u + static_cast<std::uint32_t>(d);
        }
        if (negative)
            v = 0u - v;
        return static_cast<std::int32_t>(v);
    }
    std::int64_t v = 0;
    for (const char c : s) {
        if (!IsDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
        // Stopping just above 2147483648 keeps the 64-bit sum from overflowing and still lets
        // "-2147483648" through; "2147483648" fails below.
        if (v > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto v = ParseInt32(text))
        return *v;
    throw InvalidIntegerError(std::string(text));
}

std::optional<double> ParseDecimal(std::string_view s, char point) {
    std::string normal;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        normal += s[i++] == '-' ? "-" : "";
    std::size_t digits = 0;
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            ++digits;
            normal += s[i];
        } else if (s[i] == point && !seenPoint) {
            seenPoint = true;
            normal += '.';
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            normal += s[i++];
        const std::size_t expStart = i;
        while (i < s.size() && IsDigit(s[i]))
            normal += s[i++];
        // An exponent marker needs digits, so "1e" and "1e+" fail.
        if (i == expStart)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    // Out-of-range values such as "1e999" report an error and give nullopt.
    if (ec != std::errc() || end != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

} // namespace vx
