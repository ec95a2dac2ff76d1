/*
 * Reads the system's proxy through the platform layer and copies its host and port into the
 * current proxy settings.
 */
#include "settings/host_proxy.h"

#include "platform/system_proxy.h"
#include "transfer/proxy_info.h"

namespace vx {

bool GetSystemProxy(std::string& proxyText, std::vector<std::string>& bypassList) {
    proxyText.clear();
    bypassList.clear();
    const std::string text = platform::SystemProxyText();
    if (text.empty())
        return false;
    // Only the text before the first blank is kept: "host:8080 other" gives "host:8080".
    proxyText = text.substr(0, text.find(' '));
    bypassList = platform::SystemProxyBypass();
    return true;
}

void TakeSystemProxy() {
    std::string text;
    std::vector<std::string> bypass;
    if (!GetSystemProxy(text, bypass))
        return;
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return;
    auto& proxy = CurrentProxy();
    proxy.ProxyName = text.substr(0, colon);
    // At most five port characters are taken: "host:123456" gives port "12345".
    proxy.ProxyPort = text.substr(colon + 1, 5);
    proxy.UseProxy = true;
}

} // namespace vx
