#pragma once
// Member dates: minizip decodes the stored DOS date into a tm_unz (local time, month 0-11).
#include <minizip/unzip.h>

#include <cstdint>
#include <ctime>

namespace vx::zip {

// The stored date as a 64-bit file time (100 ns units since 1601-01-01), the local time taken
// as it stands, without conversion.
std::int64_t DosDateToFileTime(const tm_unz& date);

// The stored date read as local time, as seconds since the epoch (UTC).
std::time_t DosDateToUnixTime(const tm_unz& date);

} // namespace vx::zip
