// Random bytes as the proxy configuration: the first line is the environment's http_proxy, the
// second its no_proxy, the rest proxy setting lines ("key=value"). Reading them and putting the
// result on an HTTP client ends without a crash; the system proxy text never keeps a scheme,
// path or credentials, and its port is cut to 5 characters.
#include "require.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system_proxy.h"
#include "settings/errors.h"
#include "settings/host_proxy.h"
#include "settings/text.h"
#include "transfer/http_client.h"
#include "transfer/proxy_info.h"
#include "transfer/proxy_settings.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "proxy", what); }

// An environment value ends at the first NUL.
std::string EnvText(const std::string& line) {
    return line.substr(0, line.find('\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines =
        vx::SplitLines(std::string(reinterpret_cast<const char*>(data), size));
    lines.resize(std::max<std::size_t>(lines.size(), 2));
    ::setenv("http_proxy", EnvText(lines[0]).c_str(), 1);
    ::unsetenv("HTTP_PROXY");
    ::setenv("no_proxy", EnvText(lines[1]).c_str(), 1);

    const std::string text = vx::platform::SystemProxyText();
    Require(text.find('/') == std::string::npos && text.find('@') == std::string::npos,
            "scheme, path or credentials kept");

    vx::LoadProxySettings(std::vector<std::string>(lines.begin() + 2, lines.end()));
    vx::TProxyInfo fromLines = vx::CurrentProxy();
    vx::ResetCurrentProxy();
    vx::TakeSystemProxy();
    const vx::TProxyInfo& fromSystem = vx::CurrentProxy();
    Require(fromSystem.ProxyPort.size() <= 5, "system proxy port longer than 5 characters");
    Require(!fromSystem.AuthNeeded && fromSystem.AuthName.empty(), "system proxy set credentials");

    static vx::HttpClient client;
    for (const vx::TProxyInfo& proxy : {fromLines, fromSystem}) {
        for (const bool strict : {false, true}) {
            try {
                vx::PutProxyOnClient(client, proxy, strict);
            } catch (const vx::ConversionError&) {
                Require(strict && proxy.UseProxy, "port error although not strict");
            }
        }
    }
    vx::ResetCurrentProxy();
    return 0;
}
