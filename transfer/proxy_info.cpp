/*
 * Keeps one process-wide proxy record, created on first use, and resets it to the defaults.
 */
#include "transfer/proxy_info.h"

namespace vx {

TProxyInfo& CurrentProxy() {
    static TProxyInfo current;
    return current;
}

TProxyInfo DefaultProxy() {
    TProxyInfo p;
    p.ProxyPort = "1081";
    return p;
}

void ResetCurrentProxy() { CurrentProxy() = DefaultProxy(); }

} // namespace vx
