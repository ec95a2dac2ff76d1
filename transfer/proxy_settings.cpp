/*
 * Reads "key=value" proxy lines into a TProxyInfo and copies the current record onto an HTTP
 * client's settings, with fixed fallbacks for the port.
 */
#include "transfer/proxy_settings.h"

#include "settings/numbers.h"
#include "settings/text.h"
#include "settings/errors.h"
#include "transfer/http_client.h"

#include <limits>

namespace vx {
namespace {

constexpr long kPortWhenOff = 1028;

} // namespace

void ApplyProxySettingLine(TProxyInfo& proxy, const std::string& line) {
    std::string key;
    std::string value;
    {
        // The guard's scope ends before the key is compared, so the separator changes only for the
        // two GetField calls.
        FieldSepGuard sep('=');
        key = LowerAscii(GetField(line, 1));
        value = GetField(line, 2);
    }
    if (key == "useproxy") {
        // Any other value leaves the flag unchanged, so after "useproxy=1" a later "useproxy=0"
        // does not turn it off again.
        if (value == "1")
            proxy.UseProxy = true;
    } else if (key == "proxyname") {
        proxy.ProxyName = value;
    } else if (key == "proxyport") {
        proxy.ProxyPort = value;
    } else if (key == "authneeded") {
        if (value == "1")
            proxy.AuthNeeded = true;
    } else if (key == "authname") {
        proxy.AuthName = value;
    } else if (key == "authpw") {
        proxy.AuthPw = value;
    }
}

void LoadProxySettings(const std::vector<std::string>& lines) {
    // The reset comes first, so fields that are missing from the lines keep their defaults.
    ResetCurrentProxy();
    for (const std::string& line : lines)
        ApplyProxySettingLine(CurrentProxy(), line);
}

std::int32_t TextToInt32(const std::string& text) {
    // Leading blanks are allowed; the rest must be a whole number in the host's notation.
    const auto start = text.find_first_not_of(' ');
    // Empty or all-blank text finds no start and throws, like any text ParseInt32 rejects.
    const auto value = start == std::string::npos ? std::nullopt
                                                   : ParseInt32(std::string_view(text).substr(start));
    if (!value)
        throw InvalidIntegerError(text);
    return *value;
}

void PutProxyOnClient(HttpClient& client, const TProxyInfo& proxy, bool strictPort) {
    HttpSettings& s = client.Settings();
    if (!proxy.UseProxy) {
        // An empty server makes Configure switch off every proxy, including the environment's.
        s.proxyServer.clear();
        s.proxyPort = kPortWhenOff;
        return;
    }
    long port = kPortWhenOff;
    try {
        port = TextToInt32(proxy.ProxyPort);
    } catch (const ConversionError&) {
        if (strictPort)
            throw;
    }
    s.proxyServer = proxy.ProxyName;
    s.proxyPort = port;
    // Without AuthNeeded, the credentials already on the client stay as they were.
    if (proxy.AuthNeeded) {
        s.proxyUsername = proxy.AuthName;
        s.proxyPassword = proxy.AuthPw;
    }
}

} // namespace vx
