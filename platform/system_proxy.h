#pragma once
// The system's HTTP proxy as "host:port" taken from http_proxy, then HTTP_PROXY
// ("http://host:port/" -> "host:port"); empty when none is set.
#include <string>

namespace vx::platform {

std::string SystemProxyText();

} // namespace vx::platform
