#include "transfer/proxy_settings.h"

#include "settings/text.h"
#include "transfer/errors.h"
#include "transfer/http_client.h"

#include <limits>

namespace vx {
namespace {

constexpr long kPortWhenOff = 1028;

std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

} // namespace

void ApplyProxySettingLine(TProxyInfo& proxy, const std::string& line) {
    std::string key;
    std::string value;
    {
        FieldSepGuard sep('=');
        key = AsciiLower(GetField(line, 1));
        value = GetField(line, 2);
    }
    if (key == "useproxy") {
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
    ResetCurrentProxy();
    for (const std::string& line : lines)
        ApplyProxySettingLine(CurrentProxy(), line);
}

std::int32_t TextToInt32(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        throw InvalidIntegerError(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i]);
        if (d >= base)
            throw InvalidIntegerError(text);
        value = value * base + d;
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw InvalidIntegerError(text);
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw InvalidIntegerError(text);
    return static_cast<std::int32_t>(value);
}

void PutProxyOnClient(HttpClient& client, const TProxyInfo& proxy, bool strictPort) {
    HttpSettings& s = client.Settings();
    if (!proxy.UseProxy) {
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
    if (proxy.AuthNeeded) {
        s.proxyUsername = proxy.AuthName;
        s.proxyPassword = proxy.AuthPw;
    }
}

} // namespace vx
