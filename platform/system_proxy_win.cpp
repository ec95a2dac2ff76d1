#include "platform/system_proxy.h"

#include "platform/utf16_win.h"

#include <wininet.h>

#include <vector>

namespace vx::platform {

namespace {

// WinINet's proxy settings: the proxy list and the bypass list, both empty for a direct
// connection.
struct ProxySettings {
    std::string list, bypass;
};

ProxySettings QueryProxySettings() {
    // The size first; the reply holds the structure followed by its strings.
    DWORD size = 0;
    ::InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, nullptr, &size);
    if (size < sizeof(INTERNET_PROXY_INFO))
        return {};
    std::vector<unsigned char> buf(size);
    if (!::InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buf.data(), &size))
        return {};
    const auto* info = reinterpret_cast<const INTERNET_PROXY_INFO*>(buf.data());
    if (info->dwAccessType != INTERNET_OPEN_TYPE_PROXY || !info->lpszProxy)
        return {};
    // Declared with TCHAR strings: the wide call fills them with UTF-16.
    ProxySettings settings;
    settings.list = Narrow(reinterpret_cast<const wchar_t*>(info->lpszProxy));
    if (info->lpszProxyBypass)
        settings.bypass = Narrow(reinterpret_cast<const wchar_t*>(info->lpszProxyBypass));
    return settings;
}

} // namespace

std::string SystemProxyText() {
    return HttpProxyFromList(QueryProxySettings().list);
}

std::vector<std::string> SystemProxyBypass() {
    return BypassEntriesFromList(QueryProxySettings().bypass);
}

} // namespace vx::platform
