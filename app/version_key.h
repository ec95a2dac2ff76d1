#pragma once
// Channel choice from the installed host program's version text.
#include <string>

namespace vx {

// Field 2 of a "major.minor.release.build" text, padded with '0' to three digits and read as
// an integer: 4.5.0.12 -> 500, 4.45.1.0 -> 450, 4.1234.0.0 -> 1234; "?" or "" -> 0.
int MinorVersionKey(const std::string& version);

inline constexpr int kChannelThreshold = 500;
inline bool IsPrimaryChannel(int minorKey) { return minorKey >= kChannelThreshold; }

} // namespace vx
