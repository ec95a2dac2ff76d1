#pragma once
// How much of a reply body is accepted before the transfer stops as a failure, so that an
// endless reply can neither fill the memory nor the disk.
#include <cstddef>
#include <cstdint>

namespace vx {

// A text reply (information, update-file question) is held in memory: at most 1 MiB of it.
inline constexpr std::size_t kMaxTextReply = 1024 * 1024;

// The largest size the update-file reply can announce (a signed 32-bit count).
inline constexpr std::int64_t kLargestAnnouncedSize = 2147483647;

// The largest download body accepted for `expectedSize`: that size when one is known (> 0),
// else the largest size that could have been announced.
constexpr std::int64_t LargestBodyFor(std::int32_t expectedSize) {
    return expectedSize > 0 ? expectedSize : kLargestAnnouncedSize;
}

} // namespace vx
