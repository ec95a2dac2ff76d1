// The curl client against the in-process update server and a real tinyproxy.
#include "server_fixture.h"
#include "tinyproxy_fixture.h"
#include "transfer/body_limits.h"
#include "transfer/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace vx;
using vx::test::TestUpdateServer;
using vx::updserver::Faults;
using Clock = std::chrono::steady_clock;

namespace {

// Decodes standard base64 so the Proxy-Authorization header can be compared as plain text. It
// stops at the first character outside the alphabet, which includes the '=' padding, and emits a
// byte whenever eight or more bits have gathered.
std::string Base64Decode(const std::string& in) {
    static const std::string abc =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int bits = 0;
    unsigned value = 0;
    for (const char c : in) {
        const auto p = abc.find(c);
        if (p == std::string::npos)
            break;
        // value keeps growing to the left; the mask keeps only the byte just completed. Example:
        // "QQ" gives 16, then 16<<6|16 = 1040 at 12 bits, so bits becomes 4 and (1040>>4)&0xFF =
        // 65, which is 'A'.
        value = (value << 6) | static_cast<unsigned>(p);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// Each test gets a fresh in-process server and client. InfoUrl points at the info script under the
// server's primary base.
class HttpClientTest : public ::testing::Test {
  protected:
    TestUpdateServer server;
    HttpClient client;
    std::string InfoUrl() const { return server.PrimaryBase() + "lookforupdateinfo.php"; }
};

} // namespace

TEST_F(HttpClientTest, GetSendsTheHeadersAndReturnsTheBody) {
    client.Settings().referer = "http://h.de/";
    client.Settings().contentType = "text";
    std::string body;
    // The space in the query is left to the client, which sends it as %20, as the logged target
    // shows. Referer and Content-Type from Settings arrive unchanged, next to fixed Accept and
    // User-Agent values.
    ASSERT_TRUE(client.Get(InfoUrl() + "?B=x y", body)) << client.LastError();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    EXPECT_EQ(client.LastStatus(), 200);
    const auto log = server.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/updating/php/lookforupdateinfo.php?B=x%20y");
    EXPECT_EQ(log[0].Header("Accept"), "text/html, */*");
    EXPECT_EQ(log[0].Header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(log[0].Header("Referer"), "http://h.de/");
    EXPECT_EQ(log[0].Header("Content-Type"), "text");
}

TEST_F(HttpClientTest, FailuresGiveFalse) {
    struct Case {
        const char* what;
        Faults faults;
        bool followRedirects;
    };
    Faults status404, status500, redirect, status204, redirectFtp;
    status404.status = 404;
    status500.status = 500;
    redirect.redirects = 1;
    status204.status = 299;
    redirectFtp.redirectTo = "ftp://127.0.0.1/x";
    const Case cases[] = {
        {"404", status404, true},
        {"500", status500, true},
        {"redirect not followed", redirect, false},
        {"redirect to another scheme", redirectFtp, true},
    };
    // Each case starts with a "stale" body to prove that a failed Get empties it and leaves an
    // error text.
    for (const Case& c : cases) {
        server.SetFaults(c.faults);
        client.Settings().handleRedirects = c.followRedirects;
        std::string body = "stale";
        EXPECT_FALSE(client.Get(InfoUrl(), body)) << c.what;
        EXPECT_EQ(body, "") << c.what;
        EXPECT_FALSE(client.LastError().empty()) << c.what;
    }
    server.SetFaults(status204); // any 2xx counts as success
    std::string body;
    EXPECT_TRUE(client.Get(InfoUrl(), body));

    // Nothing listens on a port from FreePort, so the connection is refused. With no HTTP reply at
    // all, LastStatus is 0.
    const std::string refused = "http://127.0.0.1:" + std::to_string(vx::test::FreePort()) + "/";
    EXPECT_FALSE(client.Get(refused, body));
    EXPECT_EQ(client.LastStatus(), 0);
}

TEST_F(HttpClientTest, RedirectMaximum) {
    client.Settings().handleRedirects = true;
    // A chain of five redirects under a maximum of five still succeeds. Six hops exceed the limit
    // and Get fails.
    client.Settings().redirectMaximum = 5;
    Faults f;
    std::string body;
    f.redirects = 5;
    server.SetFaults(f);
    EXPECT_TRUE(client.Get(InfoUrl(), body)) << client.LastError();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    f.redirects = 6;
    server.SetFaults(f);
    EXPECT_FALSE(client.Get(InfoUrl(), body));
}

TEST_F(HttpClientTest, TextReplyStopsPastOneMebibyte) {
    struct Case {
        const char* what;
        std::size_t size; // update.txt
        Faults faults;
        bool ok;
    };
    Faults endless, endlessWithLength;
    endless.endless = true;
    endlessWithLength.endless = true;
    // A 2^40-byte announced length must trip the cap just as the chunked endless stream does.
    endlessWithLength.endlessLength = std::int64_t{1} << 40;
    const Case cases[] = {
        {"exactly 1 MiB", kMaxTextReply, {}, true},
        {"one byte more", kMaxTextReply + 1, {}, false},
        {"endless, chunked", 10, endless, false},
        {"endless, with a length", 10, endlessWithLength, false},
    };
    const std::string url = server.PrimaryBase() + "lookforupdate.php?Tpw=quilmar";
    for (const Case& c : cases) {
        server.Put("primary", "update.txt", std::string(c.size, 'q'));
        server.SetFaults(c.faults);
        std::string body = "stale";
        EXPECT_EQ(client.Get(url, body), c.ok) << c.what;
        EXPECT_EQ(body.size(), c.ok ? c.size : 0u) << c.what;
        if (!c.ok) {
            EXPECT_EQ(client.LastError(), "text reply longer than 1048576 bytes") << c.what;
        }
    }
    // A streamed body has no such cap: it is the receiver's to limit.
    server.SetFaults({});
    server.Put("primary", "update.txt", std::string(kMaxTextReply + 1, 'q'));
    std::size_t streamed = 0;
    // The sink form of Get passes every byte on, here one byte past the string limit.
    EXPECT_TRUE(client.Get(url, [&](const char*, std::size_t n) {
        streamed += n;
        return true;
    }));
    EXPECT_EQ(streamed, kMaxTextReply + 1);
}

TEST_F(HttpClientTest, WorkAndPumpHandlers) {
    server.Put("primary", "files/big.bin", std::string(3 << 20, 'b'));
    std::int64_t last = 0;
    int works = 0;
    // The work handler must see a strictly growing received count that ends at the full 3 MiB.
    client.SetWorkHandler([&](std::int64_t n) {
        EXPECT_GT(n, last);
        last = n;
        ++works;
    });
    std::int64_t received = 0;
    const auto sink = [&](const char*, std::size_t n) {
        received += static_cast<std::int64_t>(n);
        return true;
    };
    ASSERT_TRUE(client.Get(server.PrimaryBase() +
                               "getupdatefile.php?Tpw=quilmar&Tfname=big.bin&TToken=patcher-3-57",
                           sink));
    EXPECT_EQ(received, 3 << 20);
    EXPECT_EQ(last, 3 << 20);
    // At least one call per receive buffer's worth of data, so progress comes in steps no larger
    // than kReceiveBufferSize.
    EXPECT_GE(works, 3 * 1024 * 1024 / HttpClient::kReceiveBufferSize);

    client.SetWorkHandler(nullptr);
    // A slow reply keeps the pump going and Abort() from the pump ends it at once.
    Faults stall;
    // Once the reply stalls no data arrives, so only the pump handler keeps running. Its tenth
    // call aborts.
    stall.stallAfter = 4;
    server.SetFaults(stall);
    int pumps = 0;
    Clock::time_point abortedAt;
    client.SetPumpHandler([&] {
        if (++pumps == 10) {
            abortedAt = Clock::now();
            client.Abort();
        }
    });
    std::string body;
    const auto start = Clock::now();
    EXPECT_FALSE(client.Get(InfoUrl(), body));
    EXPECT_EQ(pumps, 10);
    // The 100 ms bound shows that Abort from inside the pump takes effect without waiting for the
    // stalled reply.
    EXPECT_LT(Clock::now() - abortedAt, std::chrono::milliseconds(100));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)); // ten pumps, each <= 50 ms apart
}

TEST_F(HttpClientTest, NestedCallFailsAndHandlerExceptionsReachTheCaller) {
    Faults drip;
    // The reply comes four bytes at a time every 20 ms, so the pump runs many times during one
    // Get.
    drip.dripChunk = 4;
    drip.dripDelayMs = 20;
    server.SetFaults(drip);
    bool nestedResult = true;
    client.SetPumpHandler([&] {
        std::string inner;
        // A Get started from the pump while another Get runs returns false. The outer Get still
        // completes with the whole body.
        nestedResult = client.Get(InfoUrl(), inner);
    });
    std::string body;
    EXPECT_TRUE(client.Get(InfoUrl(), body)) << client.LastError();
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");

    client.SetPumpHandler([] { throw std::logic_error("from the pump"); });
    // An exception from the pump handler leaves Get with its own type, not wrapped or swallowed.
    EXPECT_THROW(client.Get(InfoUrl(), body), std::logic_error);
    client.SetPumpHandler(nullptr);
    EXPECT_TRUE(client.Get(InfoUrl(), body)); // the client is usable again
}

TEST_F(HttpClientTest, ProxyCredentialsGoOutUnescaped) {
    // The update server stands in for a proxy here: it logs the absolute request it gets.
    client.Settings().proxyServer = "127.0.0.1";
    // The proxy settings point at the update server itself, so the proxied absolute request and
    // its headers land in the server log.
    client.Settings().proxyPort = server.Port();
    client.Settings().proxyUsername = "us:er@x";
    // Both credentials hold ':', '@' and '%'. The decoded header must show them byte for byte, as
    // user, colon, password.
    client.Settings().proxyPassword = "p:w@%41";
    std::string body;
    // Only the logged request is checked, not the result of Get.
    client.Get("http://update.invalid/updating/php/lookforupdateinfo.php", body);
    const auto log = server.Log();
    ASSERT_EQ(log.size(), 1u);
    const std::string auth = log[0].Header("Proxy-Authorization");
    ASSERT_EQ(auth.rfind("Basic ", 0), 0u) << auth;
    EXPECT_EQ(Base64Decode(auth.substr(6)), "us:er@x:p:w@%41");
}

TEST_F(HttpClientTest, ThroughTinyproxyWithBasicAuth) {
    // TinyProxy is configured with these credentials; Start launches it and Stop ends it.
    vx::test::TinyProxy proxy("vxuser", "s3cret-pw");
    proxy.Start();
    client.Settings().proxyServer = "127.0.0.1";
    client.Settings().proxyPort = proxy.Port();
    client.Settings().proxyUsername = "vxuser";
    client.Settings().proxyPassword = "s3cret-pw";
    std::string body;
    ASSERT_TRUE(client.Get(InfoUrl(), body)) << client.LastError() << "\n" << proxy.Log();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    const auto log = server.Log();
    ASSERT_EQ(log.size(), 1u);
    // A Via header naming the proxy shows the request really passed through it.
    EXPECT_NE(log[0].Header("Via").find("vxproxy"), std::string::npos);
    EXPECT_EQ(log[0].Header("Proxy-Authorization"), ""); // used up by the proxy

    client.Settings().proxyPassword = "wrong";
    EXPECT_FALSE(client.Get(InfoUrl(), body));
    // The proxy rejects the wrong password, and either 401 or 407 is accepted as the status.
    EXPECT_TRUE(client.LastStatus() == 401 || client.LastStatus() == 407) << client.LastStatus();
    client.Settings().proxyServer.clear(); // proxy off: straight to the server
    EXPECT_TRUE(client.Get(InfoUrl(), body));
    // Clearing proxyServer alone switches the proxy off, and the direct request carries no Via
    // header.
    EXPECT_EQ(server.Log().back().Header("Via"), "");

    client.Settings().proxyServer = "127.0.0.1";
    client.Settings().proxyPassword = "s3cret-pw";
    proxy.Stop();
    EXPECT_FALSE(client.Get(InfoUrl(), body));
    // With the proxy stopped, Get fails without reaching the server. The log still holds only the
    // two successful requests.
    EXPECT_EQ(server.Log().size(), 2u);
}
