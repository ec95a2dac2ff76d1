/*
 * Parses WinINet proxy and bypass lists given as text: entries are cut off at separators one at a
 * time, and each proxy entry is trimmed to host and port by HostPort.
 */
#include "platform/system_proxy.h"

#include <algorithm>

namespace vx::platform {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

std::string HostPort(std::string_view entry) {
    if (const auto scheme = entry.find("://"); scheme != std::string_view::npos)
        entry.remove_prefix(scheme + 3);
    if (const auto slash = entry.find('/'); slash != std::string_view::npos)
        entry = entry.substr(0, slash);
    return std::string(entry);
}

} // namespace

std::string HttpProxyFromList(std::string_view list) {
    std::string general;
    while (!list.empty()) {
        const auto end = list.find_first_of("; \t");
        const std::string_view entry = list.substr(0, end);
        // When no separator remains, the whole rest is consumed, which ends the loop.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (entry.empty())
            continue;
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) {
            // Only the first entry without '=' is kept as the fallback; an "http=" entry wins at
            // once wherever it stands.
            if (general.empty())
                general = HostPort(entry);
        } else if (StartsWithNoCase(entry, "http=")) {
            return HostPort(entry.substr(eq + 1));
        }
    }
    return general;
}

std::vector<std::string> BypassEntriesFromList(std::string_view list) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    while (at < list.size()) {
        // min turns npos into the end of the list; adjacent separators give empty spans, which are
        // skipped.
        const std::size_t end = std::min(list.find_first_of("; \t\r\n", at), list.size());
        if (end > at)
            entries.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    return entries;
}

} // namespace vx::platform
