#pragma once
// libsodium wants sodium_init() once before any other call; it is thread-safe and cheap after.
#include <sodium.h>

namespace vx {
inline bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace vx
