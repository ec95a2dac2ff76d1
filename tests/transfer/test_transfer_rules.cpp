// Pure rules of the transfer layer: request URLs, line ends, Referer, progress display,
// proxy setting lines and putting the proxy on a client.
#include "settings/text.h"
#include "settings/errors.h"
#include "transfer/body_limits.h"
#include "transfer/http_client.h"
#include "transfer/progress_rules.h"
#include "transfer/proxy_settings.h"
#include "transfer/request_rules.h"
#include "transfer/transfer_meter.h"
#include "transfer/transfer_outcome.h"

#include <curl/curl.h>
#include <cerrno>
#include <chrono>

#include <gtest/gtest.h>

using namespace vx;

// Each field line is split at ';' into name and value and joined as name=value with '&'. A line
// without ';' gives an empty value, text after a second ';' is dropped, and an empty name leaves
// only its '&'. Values are not escaped, so '&', '=' and spaces pass through.
TEST(BuildRequestUrl, FieldLines) {
    struct Case {
        std::string base;
        std::vector<std::string> fields;
        std::string want;
    };
    const Case cases[] = {
        {"s.php", {"A;1", "B;x y"}, "s.php?A=1&B=x y"},
        {"b/", {"Tfname;x.zip"}, "b/?Tfname=x.zip"},
        {"b/", {}, "b/"},
        {"b/", {"Tpw"}, "b/?Tpw="},
        {"b/", {"A;1", ";x", "B;2"}, "b/?A=1&&B=2"},
        {"b/", {"A;1;rest"}, "b/?A=1"},
        {"b/", {"A;x&y=z", "B;=="}, "b/?A=x&y=z&B==="},
        {"b/", {"A;"}, "b/?A="},
        {"b/",
         {"Tpw;quilmar", "Tfname;update.exe", "TToken;patcher-3-57"},
         "b/?Tpw=quilmar&Tfname=update.exe&TToken=patcher-3-57"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRequestUrl(c.base, c.fields), c.want) << c.want;
}

TEST(BuildRequestUrl, RestoresFieldSeparator) {
    // BuildRequestUrl switches to ';' while it works and must put back whatever separator the
    // caller had, here '|'.
    FieldSepGuard outer('|');
    BuildRequestUrl("b/", {"A;1"});
    EXPECT_EQ(FieldSep(), '|');
}

// CR, LF and CRLF each end a line, and every line, the last included, ends with CRLF. Empty input
// stays empty, and everything from a NUL byte on is dropped.
TEST(NormaliseLineBreaks, EveryLineEndsWithCrLf) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"a\n\r\nb", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {std::string("ab\0cd\n", 6), "ab\r\n"},
        {"upd.exe;1234;", "upd.exe;1234;\r\n"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(NormaliseLineBreaks(in), want);
}

// Keeps the URL up to and including the first '/' after the scheme. A URL with no such slash comes
// back whole.
TEST(RefererOf, CutAfterHost) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://h.de/updating/php/getupdatefile.php?Tpw=x", "http://h.de/"},
        {"http://127.0.0.1:8123/a/b", "http://127.0.0.1:8123/"},
        {"https://h.de/x/y", "https://"},
        {"http://h.de", "http://h.de"},
    };
    for (const auto& [url, want] : cases)
        EXPECT_EQ(RefererOf(url), want) << url;
}

TEST(UrlForWire, OnlyBytesThatCannotStandInARequestLine) {
    // Only spaces, CR, LF, '#' and non-ASCII bytes are percent-encoded. Existing escapes such as
    // %41 and the '&' and '=' separators stay, so header injection and fragment cutting are
    // blocked.
    EXPECT_EQ(UrlForWire("http://h/s.php?A=1&B=x y"), "http://h/s.php?A=1&B=x%20y");
    EXPECT_EQ(UrlForWire("http://h/?a=b\r\nX: y"), "http://h/?a=b%0D%0AX:%20y");
    EXPECT_EQ(UrlForWire("http://h/?a=%41&b=\xE4"), "http://h/?a=%41&b=%E4");
    EXPECT_EQ(UrlForWire("http://h/?Tfname=a#1.zip&T=t"), "http://h/?Tfname=a%231.zip&T=t");
}

TEST(UrlForWire, TextGoesOutInWindows1252) {
    struct Case { const char* in; const char* want; };
    const Case cases[] = {
        {"?Tfname=\xC3\x9C" "bung.zip", "?Tfname=%DCbung.zip"},         // U+00DC
        {"?a=\xE2\x82\xAC&b=\xC5\xA1", "?a=%80&b=%9A"},                // euro, s caron
        {"?a=\xC5\x82", "?a=%C5%82"},     // no Windows-1252 byte: its UTF-8 bytes
        {"?a=\xFC" "b", "?a=%FCb"},         // not UTF-8: the byte as it is
        {"?a=\xC2\x81 #", "?a=%81%20%23"}, // an undefined byte's control character
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlForWire(c.in), c.want) << c.in;
}

TEST(Progress, MeterTellsSpeedWaitAndTimeLeft) {
    using namespace std::chrono_literals;
    TransferMeter meter;
    // The clock starts at an arbitrary point 100 s past its epoch so that samples can be given as
    // offsets.
    const auto t0 = TransferMeter::Clock::time_point{} + 100s;
    meter.Start(t0);
    meter.Sample(t0 + 2s, 0);
    EXPECT_FALSE(meter.AnyByte());
    // After 2.5 s without a byte, the wait is reported in whole seconds, rounded down to 2.
    EXPECT_EQ(meter.SecondsWaiting(t0 + 2500ms), 2); // waiting for the first byte
    for (int i = 1; i <= 20; ++i) // 1 MB every quarter second: 4 MB/s
        meter.Sample(t0 + 2s + i * 250ms, i * 1000000LL);
    EXPECT_NEAR(meter.BytesPerSecond(), 4e6, 1e5);
    EXPECT_EQ(meter.SecondsWaiting(t0 + 7s), 0);
    // A stall: the count stands, the wait grows, the speed falls over the window.
    for (int i = 1; i <= 48; ++i)
        meter.Sample(t0 + 7s + i * 250ms, 20000000);
    EXPECT_EQ(meter.SecondsWaiting(t0 + 19s), 12);
    EXPECT_EQ(meter.Bytes(), 20000000);
    EXPECT_EQ(meter.BytesPerSecond(), 0);

    // The time left is the remaining bytes divided by the speed. 37,200,000 / 3.1e6 = 12 s,
    // 50,000,000 / 250e3 = 200 s = 3 min 20 s, and 4e9 / 1e6 = 4000 s shows as 1 h 6 min. No bytes
    // left drops the time part, and a zero speed drops both speed and time.
    EXPECT_EQ(ProgressDetailText(42, 3.1e6, 37200000), "42 % · 3,1 MB/s · noch 12 s");
    EXPECT_EQ(ProgressDetailText(5, 250e3, 50000000), "5 % · 250 kB/s · noch 3 min 20 s");
    EXPECT_EQ(ProgressDetailText(1, 1e6, 4000000000LL), "1 % · 1,0 MB/s · noch 1 h 6 min");
    EXPECT_EQ(ProgressDetailText(100, 2e6, 0), "100 % · 2,0 MB/s");
    EXPECT_EQ(ProgressDetailText(0, 0, 100), "0 %");
    EXPECT_EQ(WaitingText("updates.example", 3), "Verbindung zu updates.example … 3 s");
    EXPECT_EQ(StallText(12), "Keine Daten seit 12 s");
}

TEST(Outcome, HostAndCurlCauses) {
    // HostOfUrl drops the scheme, user info, port, path and IPv6 brackets. A string that is not a
    // URL gives "".
    EXPECT_EQ(HostOfUrl("http://127.0.0.1:8080/a?b"), "127.0.0.1");
    EXPECT_EQ(HostOfUrl("https://user:pw@updates.example/x"), "updates.example");
    EXPECT_EQ(HostOfUrl("http://[::1]:80/"), "::1");
    EXPECT_EQ(HostOfUrl("kein url"), "");
    // errno separates the two causes of one curl connect failure: refused versus unreachable.
    EXPECT_EQ(CauseOfCurlResult(CURLE_COULDNT_CONNECT, ECONNREFUSED), TransferCause::Refused);
    EXPECT_EQ(CauseOfCurlResult(CURLE_COULDNT_CONNECT, ENETUNREACH), TransferCause::Unreachable);
    EXPECT_EQ(CauseOfCurlResult(CURLE_COULDNT_RESOLVE_HOST, 0), TransferCause::HostNotFound);
    EXPECT_EQ(CauseOfCurlResult(CURLE_OPERATION_TIMEDOUT, 0), TransferCause::TimedOut);
    EXPECT_EQ(CauseOfCurlResult(CURLE_PARTIAL_FILE, 0), TransferCause::Cut);
    EXPECT_EQ(CauseOfCurlResult(CURLE_PEER_FAILED_VERIFICATION, 0), TransferCause::Tls);
}

// The percent is value*100/expected with ties to even: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and
// 3.5 gives 4. 2/3 = 66.7 gives 67, a negative value clamps to 0 and an overshoot to 100.
TEST(Progress, PercentRoundsHalfToEvenAndClamps) {
    struct Case { std::int64_t value; std::int32_t expected; int want; };
    const Case cases[] = {
        {1, 200, 0},  {3, 200, 2},  {5, 200, 2},   {7, 200, 4},   {1, 3, 33},
        {2, 3, 67},   {0, 9, 0},    {-1, 100, 0},  {150, 100, 100}, {99, 100, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.value, c.expected), c.want) << c.value << "/" << c.expected;
}

TEST(Progress, LabelText) {
    // Both counts are right-aligned to ten characters with the given thousands separator.
    EXPECT_EQ(TransferLabelText(999, 1000, "."), "\xC3\x9C" "bertragen:        999 von      1.000");
    EXPECT_EQ(TransferLabelText(1234567, 1234568, ","),
              "\xC3\x9C" "bertragen:  1,234,567 von  1,234,568");
    EXPECT_EQ(FormatCount10(-1, "."), "        -1");
    EXPECT_EQ(FormatCount10(1234567890, "."), "1.234.567.890");
    // A separator of several bytes (narrow no-break space) counts as one character.
    EXPECT_EQ(FormatCount10(1000, "\xE2\x80\xAF"), "     1\xE2\x80\xAF" "000");
    // An empty separator means no grouping at all.
    EXPECT_EQ(FormatCount10(1000, ""), "      1000");
}

// A positive expected size is itself the limit. Zero or any negative value means no size check, so
// the limit is the int32 maximum.
TEST(BodyLimits, ExpectedSizeOrTheLargestAnnounceableSize) {
    struct Case {
        std::int32_t expected;
        std::int64_t largest;
    };
    const Case cases[] = {
        {14, 14}, {1, 1}, {2147483647, 2147483647},
        {0, 2147483647}, {-1, 2147483647}, {-2147483647 - 1, 2147483647}, // no size check
    };
    for (const Case& c : cases)
        EXPECT_EQ(LargestBodyFor(c.expected), c.largest) << c.expected;
}

TEST(ProxySettingLines, Table) {
    struct Case {
        std::vector<std::string> lines;
        TProxyInfo want;
    };
    TProxyInfo defaults = DefaultProxy();
    // Copies the defaults and applies one change, so each row states only what differs.
    auto with = [&](auto change) {
        TProxyInfo p = defaults;
        change(p);
        return p;
    };
    // Keys ignore case, and only the value "1" turns a flag on; a later "useproxy=0" does not undo
    // an earlier "1". A value ends at the next '='. A bare key with no '=' replaces an earlier
    // value: the name returns to its default and the port becomes empty.
    const Case cases[] = {
        {{}, defaults},
        {{"USEPROXY=1"}, with([](TProxyInfo& p) { p.UseProxy = true; })},
        {{"useproxy=yes"}, defaults},
        {{"useproxy=1", "useproxy=0"}, with([](TProxyInfo& p) { p.UseProxy = true; })},
        {{"authneeded=1", "AuthName=u s", "authpw=a=b"},
         with([](TProxyInfo& p) { p.AuthNeeded = true; p.AuthName = "u s"; p.AuthPw = "a"; })},
        {{"proxyname==x"}, with([](TProxyInfo& p) { p.ProxyName = " "; })},
        {{"proxyname=h", "proxyname"}, defaults},
        {{"proxyport=8080", "other=1", "proxyport"},
         with([](TProxyInfo& p) { p.ProxyPort = ""; })},
        {{"useproxy=1", "proxyname=p.local", "proxyport=3128"},
         with([](TProxyInfo& p) { p.UseProxy = true; p.ProxyName = "p.local"; p.ProxyPort = "3128"; })},
    };
    for (const Case& c : cases) {
        CurrentProxy().UseProxy = true; // a leftover that loading must reset
        CurrentProxy().AuthPw = "old";
        // Loading must leave the caller's field separator as it found it.
        FieldSepGuard outer(';');
        LoadProxySettings(c.lines);
        EXPECT_EQ(FieldSep(), ';');
        const TProxyInfo& p = CurrentProxy();
        EXPECT_EQ(p.UseProxy, c.want.UseProxy);
        EXPECT_EQ(p.ProxyName, c.want.ProxyName);
        EXPECT_EQ(p.ProxyPort, c.want.ProxyPort);
        EXPECT_EQ(p.AuthNeeded, c.want.AuthNeeded);
        EXPECT_EQ(p.AuthName, c.want.AuthName);
        EXPECT_EQ(p.AuthPw, c.want.AuthPw);
    }
}

TEST(TextToInt32, WholeNumbersOnly) {
    // Leading spaces are allowed but trailing ones are not, and a '$' prefix reads hexadecimal
    // ("$1F" is 31). Anything outside the int32 range, a bare sign or prefix, or a decimal point
    // throws ConversionError.
    EXPECT_EQ(TextToInt32("3128"), 3128);
    EXPECT_EQ(TextToInt32(" 80"), 80);
    EXPECT_EQ(TextToInt32("-5"), -5);
    EXPECT_EQ(TextToInt32("$1F"), 31);
    EXPECT_EQ(TextToInt32("-2147483648"), -2147483647 - 1);
    for (const char* bad : {"", " ", "80 ", "8o", "abc", "2147483648", "+", "$", "1.0"})
        EXPECT_THROW(TextToInt32(bad), ConversionError) << bad;
    // Caught as std::runtime_error, the error carries a German message quoting the input.
    try {
        TextToInt32("8o");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "'8o' ist kein g\xC3\xBCltiger Integerwert");
    }
}

TEST(PutProxyOnClient, OnOffAndPortErrors) {
    HttpClient client;
    TProxyInfo p = DefaultProxy();
    p.UseProxy = true;
    p.ProxyName = "proxy.local";
    p.ProxyPort = "3128";
    p.AuthNeeded = true;
    p.AuthName = "u";
    p.AuthPw = "pw";
    // The flag set to true selects the strict form, which throws on a bad port.
    PutProxyOnClient(client, p, true);
    EXPECT_EQ(client.Settings().proxyServer, "proxy.local");
    EXPECT_EQ(client.Settings().proxyPort, 3128);
    EXPECT_EQ(client.Settings().proxyUsername, "u");
    EXPECT_EQ(client.Settings().proxyPassword, "pw");

    // Off: no proxy, port 1028, credentials kept.
    p.UseProxy = false;
    // Switched off, the proxy server is cleared and the port set to 1028, while the credentials
    // stay on the client.
    PutProxyOnClient(client, p, true);
    EXPECT_EQ(client.Settings().proxyServer, "");
    EXPECT_EQ(client.Settings().proxyPort, 1028);
    EXPECT_EQ(client.Settings().proxyUsername, "u");

    // A bad port: an error in the strict form and nothing changes; 1028 in the lenient form.
    p.UseProxy = true;
    p.ProxyPort = "31x";
    p.AuthNeeded = false;
    // The strict form throws before touching the client, so proxyServer is still empty from the
    // previous call.
    EXPECT_THROW(PutProxyOnClient(client, p, true), ConversionError);
    EXPECT_EQ(client.Settings().proxyServer, "");
    // The lenient form applies the server with port 1028. The password stays although AuthNeeded
    // is now false.
    PutProxyOnClient(client, p, false);
    EXPECT_EQ(client.Settings().proxyServer, "proxy.local");
    EXPECT_EQ(client.Settings().proxyPort, 1028);
    EXPECT_EQ(client.Settings().proxyPassword, "pw");
}
