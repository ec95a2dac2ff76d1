#pragma once
// The system's HTTP proxy as "host:port"; empty when none is set (direct connection).
// POSIX: http_proxy, then HTTP_PROXY ("http://host:port/" -> "host:port").
// Windows: the proxy list of WinINet's settings (InternetQueryOptionW, INTERNET_OPTION_PROXY)
// when they name a proxy, read by HttpProxyFromList.
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

std::string SystemProxyText();

// The hosts the system proxy is not used for, as the system lists them.
// POSIX: no_proxy, then NO_PROXY, split at ','. Windows: WinINet's bypass list
// (lpszProxyBypass of INTERNET_OPTION_PROXY), split by BypassEntriesFromList.
std::vector<std::string> SystemProxyBypass();

// The entries of a WinINet bypass list: separated by ';' or blanks, empty ones dropped, each as
// written ("<local>", "*.lan", "10.*").
std::vector<std::string> BypassEntriesFromList(std::string_view list);

// The HTTP proxy of a WinINet proxy list: entries separated by ';' or blanks, each
// "[scheme=][scheme://]host[:port][/]"; the "http=" entry, else the first entry without a
// scheme (it serves every protocol); "host:port" without scheme prefix and trailing '/'.
std::string HttpProxyFromList(std::string_view list);

} // namespace vx::platform
