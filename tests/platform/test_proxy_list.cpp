// Reading the HTTP proxy out of a WinINet proxy list (the Windows system proxy's form).
#include <gtest/gtest.h>

#include "platform/system_proxy.h"

namespace vx::platform {
namespace {

TEST(HttpProxyFromList, TakesTheHttpEntryOrTheGeneralOne) {
    struct Case {
        const char* list;
        const char* want;
    };
    const Case cases[] = {
        {"proxy.lan:3128", "proxy.lan:3128"},
        {"http://proxy.lan:3128/", "proxy.lan:3128"},
        {"http=web.lan:8080;https=sec.lan:443", "web.lan:8080"},
        {"https=sec.lan:443;ftp=f:21 HTTP=web.lan:81", "web.lan:81"}, // ';' or blanks, any case
        {"https=sec.lan:443;general.lan:80", "general.lan:80"},       // no http entry
        {"general.lan:80;http=web.lan:8080", "web.lan:8080"},         // the http entry wins
        {"https=sec.lan:443;ftp=f:21", ""},                           // none for http
        {"httpx=other:1;http=web:2", "web:2"},
        {";; ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpProxyFromList(c.list), c.want) << c.list;
}

TEST(BypassEntriesFromList, SplitsAtSemicolonsAndBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(BypassEntriesFromList("<local>"), V{"<local>"});
    EXPECT_EQ(BypassEntriesFromList("*.lan;10.*  intra <local>;"), (V{"*.lan", "10.*", "intra", "<local>"}));
    EXPECT_EQ(BypassEntriesFromList(" ;;\t"), V{});
    EXPECT_EQ(BypassEntriesFromList(""), V{});
}

} // namespace
} // namespace vx::platform
