#pragma once
// The two update channels. The host part of each base URL is a build-time default that the
// environment variables VEXTUPDATE_PRIMARY_HOST / VEXTUPDATE_ALTERNATIVE_HOST override (for
// tests and the demo); the paths are fixed.
#include <string>

namespace vx {

struct Channel {
    std::string baseUrl;  // ends with '/'; script names are appended directly
    std::string password; // sent as the request field Tpw
};

Channel PrimaryChannel();
Channel AlternativeChannel();

} // namespace vx
