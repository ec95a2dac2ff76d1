#pragma once
// The system's proxy configuration as fallback for the host settings.
#include <string>
#include <vector>

namespace vx {

// True when the system names an HTTP proxy; `proxyText` gets its "host:port" text (cut before
// a blank), `bypassList` the system's bypass entries (platform::SystemProxyBypass: WinINet's
// list on Windows, no_proxy elsewhere; kept for completeness, nothing uses them).
bool GetSystemProxy(std::string& proxyText, std::vector<std::string>& bypassList);
// When the system proxy text holds ":": CurrentProxy() gets its host, port (at most 5
// characters) and UseProxy on. Authentication fields are never touched.
void TakeSystemProxy();

} // namespace vx
