// The stand-in update server: its scripts, refusals and fault switches, seen through curl.
#include "server_fixture.h"
#include "transfer/http_client.h"

#include <gtest/gtest.h>

using namespace vx;
using vx::test::TestUpdateServer;
using vx::updserver::Faults;

namespace {

// gtest builds a new fixture object for each test, so faults, files and log entries set in one
// test do not reach the next.
class UpdateServerTest : public ::testing::Test {
  protected:
    TestUpdateServer server;
    HttpClient client;

    // Returns the body even when Get fails, so a refused or cut-off reply can still be compared;
    // the success flag is stored only when a pointer is given.
    std::string Fetch(const std::string& url, bool* ok = nullptr) {
        std::string body;
        const bool result = client.Get(url, body);
        if (ok)
            *ok = result;
        return body;
    }
    // The query is joined without escaping, so names such as "..%2Fsecret.txt" reach the server
    // exactly as written.
    std::string FileUrl(const std::string& pw, const std::string& name, const std::string& token) {
        return server.PrimaryBase() + "getupdatefile.php?Tpw=" + pw + "&Tfname=" + name +
               "&TToken=" + token;
    }
};

} // namespace

TEST_F(UpdateServerTest, ScriptsOfBothChannels) {
    EXPECT_EQ(Fetch(server.PrimaryBase() + "lookforupdateinfo.php"),
              "u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>");
    EXPECT_EQ(Fetch(server.AlternativeBase() + "lookforupdateinfo.php"),
              "u:x;y;z;4.5.0.1<br>Neu: Berichte<br>");
    EXPECT_EQ(Fetch(server.PrimaryBase() + "lookforupdate.php?Tpw=quilmar"), "update.exe;14;");
    EXPECT_EQ(Fetch(FileUrl("quilmar", "update.exe", "patcher-3-57")), "MZ update body");
    // Replacing the alternative channel's update.txt changes what its lookforupdate.php returns,
    // as the next check shows.
    server.Put("alternative", "update.txt", "odd.zip;99");
    EXPECT_EQ(Fetch(server.AlternativeBase() + "lookforupdate.php?Tpw=ost-brevik"), "odd.zip;99");

    bool ok = true;
    // An unknown script fails at the HTTP level instead of giving the refusal text; LastStatus
    // keeps the status of the last request.
    Fetch(server.PrimaryBase() + "nothing.php", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.LastStatus(), 404);
}

TEST_F(UpdateServerTest, RefusesWrongFields) {
    server.Put("primary", "secret.txt", "outside files/");
    // Each URL gets one field wrong: the other channel's password, no password, a wrong Tpw, an
    // off-by-one token, an unknown file, a plain and a percent-encoded escape to secret.txt, and
    // an empty name.
    const std::string urls[] = {
        server.PrimaryBase() + "lookforupdate.php?Tpw=ost-brevik",
        server.PrimaryBase() + "lookforupdate.php",
        FileUrl("wrong", "update.exe", "patcher-3-57"),
        FileUrl("quilmar", "update.exe", "patcher-3-56"),
        FileUrl("quilmar", "missing.exe", "patcher-3-57"),
        FileUrl("quilmar", "../secret.txt", "patcher-3-57"),
        FileUrl("quilmar", "..%2Fsecret.txt", "patcher-3-57"),
        FileUrl("quilmar", "", "patcher-3-57"),
    };
    for (const std::string& url : urls)
        EXPECT_EQ(Fetch(url), updserver::kRefusal) << url;
}

TEST_F(UpdateServerTest, BodyFaults) {
    const std::string url = FileUrl("quilmar", "update.exe", "patcher-3-57");
    Faults f;
    bool ok = true;

    // Extra bytes are appended after the body and Get still succeeds; with 3 the body ends in
    // "xxx".
    f.extraBytes = 3;
    server.SetFaults(f);
    EXPECT_EQ(Fetch(url, &ok), "MZ update bodyxxx");
    EXPECT_TRUE(ok);

    f = {};
    // The body stops after 5 bytes, so Get fails while LastBodySize still counts those 5 bytes.
    f.truncateAfter = 5;
    server.SetFaults(f);
    Fetch(url, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(client.LastBodySize(), 5);

    f = {};
    f.dripChunk = 3;
    f.dripDelayMs = 1;
    server.SetFaults(f);
    EXPECT_EQ(Fetch(url, &ok), "MZ update body");

    // An endless body goes on until the receiver stops it.
    f = {};
    f.endless = true;
    server.SetFaults(f);
    std::int64_t seen = 0;
    // Returning false from the sink aborts the transfer, so Get reports failure; 8 << 20 is 8 MiB,
    // and the last chunk can carry seen past it.
    EXPECT_FALSE(client.Get(url, [&](const char*, std::size_t n) {
        seen += static_cast<std::int64_t>(n);
        return seen < (8 << 20);
    }));
    EXPECT_GE(seen, 8 << 20);
}

TEST_F(UpdateServerTest, LogKeepsTargetsAndHeaders) {
    client.Settings().referer = "http://x/";
    // The space goes out as %20 and the escaped ampersand stays escaped, so the parsed params keep
    // "a&b" as one value instead of splitting it at '&'.
    Fetch(server.PrimaryBase() + "lookforupdate.php?Tpw=quilmar&B=x y&C=a%26b");
    const auto log = server.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/updating/php/lookforupdate.php");
    EXPECT_EQ(log[0].target, "/updating/php/lookforupdate.php?Tpw=quilmar&B=x%20y&C=a%26b");
    EXPECT_EQ(log[0].params.find("B")->second, "x y");
    EXPECT_EQ(log[0].params.find("C")->second, "a&b");
    // The lowercase name still finds the Referer set through the client settings.
    EXPECT_EQ(log[0].Header("referer"), "http://x/");
    server.Server().ClearLog();
    EXPECT_TRUE(server.Log().empty());
}
