#pragma once
// Proxy setting lines ("key=value") and putting CurrentProxy on an HTTP client.
#include "transfer/proxy_info.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

class HttpClient;

// Applies one setting line to `proxy`, reading it with FieldSep "=" (restored afterwards):
// the key is field 1 lower-cased (A-Z only), the value field 2 unchanged. Unknown keys are
// ignored; "useproxy" and "authneeded" switch on only with the value "1".
void ApplyProxySettingLine(TProxyInfo& proxy, const std::string& line);

// Resets CurrentProxy to the defaults and applies the lines in order.
void LoadProxySettings(const std::vector<std::string>& lines);

// A whole number as text after optional leading blanks (decimal, or hexadecimal after "$",
// "x" or "0x"), within 32 bits. Throws ConversionError otherwise.
std::int32_t TextToInt32(const std::string& text);

// Puts `proxy` on `client`. On: server and port (and user and password when AuthNeeded);
// a port text that is not a whole number throws ConversionError when `strictPort`, else gives
// 1028. Off: no proxy, port 1028. The proxy user and password on the client are never cleared.
void PutProxyOnClient(HttpClient& client, const TProxyInfo& proxy, bool strictPort);

} // namespace vx
