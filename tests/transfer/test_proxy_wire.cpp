// Text leaves the program in the code page it came in: proxy credentials from the host's
// settings file and a file name from the server's reply go out as Windows-1252 bytes, through a
// real squid that checks the credentials byte for byte, to the real update server.
#include "server_fixture.h"
#include "settings/encoding.h"
#include "settings/host_settings.h"
#include "settings/text.h"
#include "squid_fixture.h"
#include "transfer/http_client.h"
#include "transfer/proxy_info.h"
#include "transfer/proxy_settings.h"
#include "transfer/request_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vx;
using vx::test::ScratchDir;
using vx::test::SquidProxy;
using vx::test::TestUpdateServer;
using vx::test::WriteFile;

namespace {

// Windows-1252 bytes, as the proxy's owner typed them into the settings file and the proxy.
const std::string kUser = "m\xFC"
                          "ller@%x";
const std::string kPassword = "p\xFC:ss@%41";
// kPassword as the host's settings file keeps it when "crypt=1" is set.
const std::string kScrambled = "109489E3E030C60986";

class ProxyWireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_DOCUMENTS_DIR", (scratch_ / "docs").c_str(), 1);
        std::filesystem::create_directories(scratch_ / "docs");
        ResetHostSettings();
        ResetCurrentProxy();
    }
    void TearDown() override {
        ResetHostSettings();
        ResetCurrentProxy();
    }
    void LoadSettings(const std::string& bytes) {
        ResetHostSettings();
        ResetCurrentProxy();
        const std::string program = scratch_ / "program/";
        WriteFile(program + "vextorin4.ini", bytes);
        LoadHostSettings(program + "vextorin4.ini", program);
    }

    ScratchDir scratch_;
};

} // namespace

TEST_F(ProxyWireTest, CredentialsAndFileNameGoOutAsWindows1252) {
    TestUpdateServer server;
    server.Put("primary", "update.txt",
               "\xDC"
               "bung.zip;5;\r\n");
    server.Put("primary",
               "files/\xDC"
               "bung.zip",
               "PK-de");
    SquidProxy proxy(kUser, kPassword);
    proxy.Start();
    const std::string proxyLines = "[Proxy]\r\nuseproxy=1\r\nproxyname=127.0.0.1\r\nproxyport=" +
                                   std::to_string(proxy.Port()) +
                                   "\r\nauthorization=1\r\nauthname=" + kUser + "\r\n";
    struct Case {
        const char* name;
        std::string passwordLines;
    };
    const Case cases[] = {
        {"plain password", "password=" + kPassword + "\r\n"},
        {"scrambled password", "password=" + kScrambled + "\r\ncrypt=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadSettings(proxyLines + c.passwordLines);
        ASSERT_EQ(CurrentProxy().AuthName, Windows1252ToUtf8(kUser)); // UTF-8 inside
        ASSERT_EQ(CurrentProxy().AuthPw, Windows1252ToUtf8(kPassword));
        HttpClient client;
        PutProxyOnClient(client, CurrentProxy(), true);
        const std::size_t before = server.Log().size();

        std::string reply;
        ASSERT_TRUE(client.Get(server.PrimaryBase() + "lookforupdate.php?Tpw=quilmar", reply))
            << client.LastError() << "\n"
            << proxy.Log();
        std::string name;
        {
            FieldSepGuard sep(';');
            name = GetField(DecodeHostText(reply), 1);
        }
        ASSERT_EQ(name, "\xC3\x9C"
                        "bung.zip");
        const std::string url =
            BuildRequestUrl(server.PrimaryBase() + "getupdatefile.php",
                            {"Tpw;quilmar", "Tfname;" + name, "TToken;patcher-3-57"});
        std::string body;
        ASSERT_TRUE(client.Get(url, body)) << client.LastError() << "\n" << proxy.Log();
        EXPECT_EQ(body, "PK-de");
        const auto log = server.Log();
        ASSERT_EQ(log.size(), before + 2);
        EXPECT_EQ(log.back().target,
                  "/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=%DCbung.zip"
                  "&TToken=patcher-3-57");
        EXPECT_NE(log.back().Header("Via").find("vxsquid"), std::string::npos);

        // The proxy really compares: one byte off and it refuses before the server is asked.
        client.Settings().proxyPassword = Windows1252ToUtf8("p\xFC:ss@%42");
        EXPECT_FALSE(client.Get(url, body));
        EXPECT_EQ(client.LastStatus(), 407);
        EXPECT_EQ(server.Log().size(), before + 2);
    }
}
