#pragma once
// Pure rules of the progress display: the bar position and the label text. The value shown is
// the bytes received so far, which are on disk before they count.
#include <cstdint>
#include <string>

namespace vx {

// value / expected * 100 rounded half to even, clamped to 0..100. expected must be > 0.
int ProgressPercent(std::int64_t value, std::int32_t expected);

// n with `groupSep` between groups of three digits, right-aligned in 10 characters (a wider
// number is not cut). Characters are counted as UTF-8 code points.
std::string FormatCount10(std::int64_t n, const std::string& groupSep);

// "Übertragen: <value> von <expected>", both fields formatted by FormatCount10.
std::string TransferLabelText(std::int64_t value, std::int64_t expected,
                              const std::string& groupSep);

} // namespace vx
