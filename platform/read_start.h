#pragma once
// Reading the start of an open file without trusting its announced size.
#include <cstddef>
#include <string>

namespace vx::platform {

// At most `limit` bytes from offset 0 of `fd` (fewer at its end or on a read error).
std::string ReadStart(int fd, std::size_t limit);

} // namespace vx::platform
