#pragma once
// The proxy settings record and the one process-wide value of it.
#include <string>

namespace vx {

struct TProxyInfo {
    bool UseProxy = false;
    std::string ProxyName;
    std::string ProxyPort; // converted to an integer only when applied
    bool AuthNeeded = false;
    std::string AuthName;
    std::string AuthPw;

    bool operator==(const TProxyInfo&) const = default;
};

// All fields empty or false at process start; the transfer window resets it to the defaults.
TProxyInfo& CurrentProxy();
// The defaults: no proxy, port "1081", no authentication.
TProxyInfo DefaultProxy();
void ResetCurrentProxy(); // to DefaultProxy()

} // namespace vx
