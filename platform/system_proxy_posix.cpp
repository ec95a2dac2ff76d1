/*
 * Reads the HTTP proxy and its bypass list from the environment. The proxy variable's URL is cut
 * down to "host:port", and the bypass variable is split at commas into entries.
 */
#include "platform/system_proxy.h"

#include <cstdlib>

namespace vx::platform {

std::string SystemProxyText() {
    std::string text;
    // The lower-case name wins, and a variable set to an empty value counts as unset.
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        if (const char* env = std::getenv(name); env && *env) {
            text = env;
            break;
        }
    }
    if (const auto scheme = text.find("://"); scheme != std::string::npos)
        text.erase(0, scheme + 3);
    if (const auto slash = text.find('/'); slash != std::string::npos)
        text.erase(slash);
    // Credentials in the URL are not part of the proxy text.
    if (const auto at = text.rfind('@'); at != std::string::npos)
        text.erase(0, at + 1);
    return text;
}

std::vector<std::string> SystemProxyBypass() {
    const char* noProxy = std::getenv("no_proxy");
    if (!noProxy || !*noProxy)
        noProxy = std::getenv("NO_PROXY");
    std::vector<std::string> entries;
    std::string rest = noProxy ? noProxy : "";
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        entries.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return entries;
}

} // namespace vx::platform
