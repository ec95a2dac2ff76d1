#pragma once
// Pure rules of the progress display: which value is shown, the bar position, the label text.
#include <cstdint>
#include <string>

namespace vx {

// Work events between two refreshes of the display: it refreshes on every 21st event.
constexpr std::int32_t kWorkEventsPerRefresh = 21;

// The value shown: the temporary file's size taken as a 32-bit count, or the running byte
// count once that size is above expected - 4 (the file lags behind the transfer).
std::int64_t ProgressValue(std::int64_t tempFileSize, std::int32_t expected, std::int64_t count);

// value / expected * 100 rounded half to even, clamped to 0..100. expected must be > 0.
int ProgressPercent(std::int64_t value, std::int32_t expected);

// n with `groupSep` between groups of three digits, right-aligned in 10 characters (a wider
// number is not cut). Characters are counted as UTF-8 code points.
std::string FormatCount10(std::int64_t n, const std::string& groupSep);

// "Übertragen: <value> von <expected>", both fields formatted by FormatCount10.
std::string TransferLabelText(std::int64_t value, std::int64_t expected,
                              const std::string& groupSep);

} // namespace vx
