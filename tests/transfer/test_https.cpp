// HTTPS against the in-process update server with certificates made by openssl at test time:
// verification is always on, CURL_CA_BUNDLE names the CA, and https never falls back to http.
#include "server_fixture.h"
#include "test_certs.h"
#include "transfer/http_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace vx;
using vx::test::TestCertificates;
using vx::test::TestUpdateServer;
using vx::test::TlsFiles;

namespace {

// Sets CURL_CA_BUNDLE for one scope ("" removes it) and restores the old value.
class CaBundle {
  public:
    // Notes whether the variable was set, and its old value, before changing it, so the destructor
    // restores exactly that state.
    explicit CaBundle(const std::string& file) {
        if (const char* old = std::getenv("CURL_CA_BUNDLE"))
            old_ = old;
        // Kept apart from old_ because an empty old_ cannot tell "unset" from "set to empty".
        had_ = std::getenv("CURL_CA_BUNDLE") != nullptr;
        if (file.empty())
            ::unsetenv("CURL_CA_BUNDLE");
        else
            ::setenv("CURL_CA_BUNDLE", file.c_str(), 1);
    }
    ~CaBundle() {
        if (had_)
            ::setenv("CURL_CA_BUNDLE", old_.c_str(), 1);
        else
            ::unsetenv("CURL_CA_BUNDLE");
    }

  private:
    std::string old_;
    bool had_ = false;
};

class HttpsTest : public ::testing::Test {
  protected:
    // The certificates are created once per suite and shared by every test through the static
    // pointer. TearDownTestSuite frees them.
    static void SetUpTestSuite() { certs = new TestCertificates; }
    static void TearDownTestSuite() { delete certs; }
    static TestCertificates* certs;

    static std::string Info(const TestUpdateServer& s) {
        return s.PrimaryBase() + "lookforupdateinfo.php";
    }
    static std::string Download(const TestUpdateServer& s) {
        return s.PrimaryBase() +
               "getupdatefile.php?Tpw=quilmar&Tfname=update.exe&TToken=patcher-3-57";
    }
};
TestCertificates* HttpsTest::certs = nullptr;

} // namespace

TEST_F(HttpsTest, TrustedCertificateForThisHostWorks) {
    TestUpdateServer server(TlsFiles{certs->LocalCert(), certs->LocalKey()});
    // Given TLS files, the server announces an https URL on the loopback address.
    ASSERT_EQ(server.Host().rfind("https://127.0.0.1:", 0), 0u);
    // Sets the test CA as the client's trust bundle for this scope only.
    CaBundle ca(certs->Ca());
    HttpClient client;
    std::string body;
    ASSERT_TRUE(client.Get(Info(server), body)) << client.LastError();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    std::string file;
    ASSERT_TRUE(client.Get(Download(server), file)) << client.LastError();
    // Both the text reply and the downloaded file arrive over the verified connection.
    EXPECT_EQ(file, "MZ update body");
    // The host name "localhost" is in the certificate too.
    const std::string byName = "https://localhost:" + std::to_string(server.Port()) +
                               "/updating/php/lookforupdateinfo.php";
    EXPECT_TRUE(client.Get(byName, body)) << client.LastError();
}

TEST_F(HttpsTest, CertificateProblemsFailWithoutABody) {
    struct Case {
        const char* what;
        TlsFiles tls;
        std::string caBundle;
    };
    // Each case breaks verification a different way: wrong host name, unknown issuer, the test CA
    // missing from the system bundle, or a bundle path that does not exist.
    const Case cases[] = {
        {"certificate for another host name",
         {certs->OtherHostCert(), certs->OtherHostKey()},
         certs->Ca()},
        {"certificate from a CA nobody trusts",
         {certs->UntrustedCert(), certs->UntrustedKey()},
         certs->Ca()},
        {"test CA not trusted (system bundle only)", {certs->LocalCert(), certs->LocalKey()}, ""},
        {"CA bundle that does not exist",
         {certs->LocalCert(), certs->LocalKey()},
         certs->Ca() + ".missing"},
    };
    for (const auto& c : cases) {
        TestUpdateServer server(c.tls);
        CaBundle ca(c.caBundle);
        HttpClient client;
        std::string body = "stale";
        std::int64_t received = 0;
        // The sink counts bytes so the test can show the streaming form of Get delivers nothing
        // either.
        const HttpClient::BodySink sink = [&](const char*, std::size_t n) {
            received += static_cast<std::int64_t>(n);
            return true;
        };
        EXPECT_FALSE(client.Get(Info(server), body)) << c.what;
        EXPECT_TRUE(body.empty()) << c.what;
        EXPECT_FALSE(client.Get(Download(server), sink)) << c.what;
        EXPECT_EQ(received, 0) << c.what;
        EXPECT_FALSE(client.LastError().empty()) << c.what;
        // An empty server log shows the handshake failed before any HTTP request was read.
        EXPECT_TRUE(server.Log().empty()) << c.what << ": no request got through";
    }
}

TEST_F(HttpsTest, RedirectsFromHttpsStayOnHttps) {
    TestUpdateServer secure(TlsFiles{certs->LocalCert(), certs->LocalKey()});
    TestUpdateServer plain;
    CaBundle ca(certs->Ca());
    HttpClient client;
    client.Settings().handleRedirects = true;
    client.Settings().redirectMaximum = 5;
    std::string body;

    // Two redirects on the same https server stay within the maximum of five.
    vx::updserver::Faults hops; // https -> https (same server) is fine
    hops.redirects = 2;
    secure.SetFaults(hops);
    EXPECT_TRUE(client.Get(Info(secure), body)) << client.LastError();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");

    vx::updserver::Faults downgrade; // https -> http is refused, although the target answers
    downgrade.redirectTo = Info(plain);
    secure.SetFaults(downgrade);
    // Get fails with an empty body even though the plain target would answer, and the plain server
    // is never contacted.
    EXPECT_FALSE(client.Get(Info(secure), body));
    EXPECT_TRUE(body.empty());
    EXPECT_TRUE(plain.Log().empty()) << "the plain server was never asked";

    vx::updserver::Faults upgrade; // http -> https is allowed
    upgrade.redirectTo = Info(secure);
    // The secure server's faults are cleared so the upgraded request is served directly.
    secure.SetFaults({});
    plain.SetFaults(upgrade);
    EXPECT_TRUE(client.Get(Info(plain), body)) << client.LastError();
    EXPECT_EQ(body, "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
}

TEST_F(HttpsTest, ServerWithoutUsableCertificateDoesNotStart) {
    // It must not fall back to plain HTTP on the port the caller expects HTTPS on.
    EXPECT_THROW(TestUpdateServer(TlsFiles{certs->LocalCert() + ".missing", certs->LocalKey()}),
                 std::runtime_error);
    EXPECT_THROW(TestUpdateServer(TlsFiles{certs->LocalCert(), certs->OtherHostKey()}),
                 std::runtime_error)
        << "key that does not belong to the certificate";
}
