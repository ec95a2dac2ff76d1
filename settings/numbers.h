#pragma once
// Number texts in the host's notation. Pure functions; nothing throws except StrToInt.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// A 32-bit signed integer: optional sign, then decimal digits or hexadecimal digits after "$",
// "x" or "0x" (either case). Hexadecimal takes up to 8 digits and wraps into the signed range
// ("$FFFFFFFF" is -1); decimal must fit. The whole text must be the number (no blanks).
std::optional<std::int32_t> ParseInt32(std::string_view text);
// As ParseInt32, but a text that is no integer raises InvalidIntegerError.
std::int32_t StrToInt(std::string_view text);
// A decimal number with `point` as decimal point: optional sign, digits with at most one
// point (at least one digit), optional exponent. No blanks, no "inf" or "nan".
std::optional<double> ParseDecimal(std::string_view text, char point = '.');

} // namespace vx
