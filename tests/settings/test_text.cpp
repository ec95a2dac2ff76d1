/*
 * Checks the text helpers that the settings reader builds on: fields split by a separator, the
 * guard that restores that separator, in-place ReplaceAll, line splitting and joining, blank
 * trimming, the trailing path separator, hex parsing, and the Windows-1252/UTF-8 conversions. The
 * field functions all read one shared separator through FieldSep, and SetFieldSep or FieldSepGuard
 * change it. ';' is expected at the start of a test, so any test that changes the separator must
 * leave ';' behind for the tests after it.
 */
#include "settings/text.h"

#include <gtest/gtest.h>

#include "platform/path.h"

using namespace vx;

TEST(Fields, GetFieldAndSplitFirst) {
    struct Case { std::string text; int n; std::string want; };
    // Fields count from 1, and n of 0 or less, or past the last field, gives "". An empty field
    // followed by a separator comes back as a single blank, while the empty field after a trailing
    // ";" gives "".
    const Case cases[] = {
        {"a;;c", 2, " "}, {"a;b", 2, "b"}, {"a;b", 3, ""}, {"a;b", 0, ""}, {"a;b", -1, ""},
        {";b", 1, " "},   {"a;b;", 3, ""}, {"a;b;c", 2, "b"}, {"x", 1, "x"}, {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetField(c.text, c.n), c.want) << c.text << " #" << c.n;

    std::string text = ";b", field = "old";
    // SplitFirst moves the first field out of text into field, overwriting "old", and drops its
    // separator. Unlike GetField, an empty first field gives "" here. Taking the last field leaves
    // text empty.
    SplitFirst(text, field);
    EXPECT_EQ(field, "");
    EXPECT_EQ(text, "b");
    SplitFirst(text, field);
    EXPECT_EQ(field, "b");
    EXPECT_EQ(text, "");
}

TEST(Fields, SeparatorGuardRestoresOnThrow) {
    ASSERT_EQ(FieldSep(), ';');
    try {
        // The guard sets '.' for its scope. The throw unwinds it, and the check after the catch
        // shows ';' is back.
        FieldSepGuard g('.');
        EXPECT_EQ(GetField("4.5.0.12", 2), "5");
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(FieldSep(), ';');
}

TEST(Text, ReplaceAll) {
    struct Case { std::string text, from, to, want; };
    // Matching is case sensitive, so "<BR>" is not replaced. An empty search text leaves the input
    // unchanged.
    const Case cases[] = {
        {"a\r\n\r\nb", "\r\n", "", "ab"},
        {"aaaa", "aa", "a", "a"},         // replacements form new occurrences
        {"a<br>b<br>", "<br>", "\r\n", "a\r\nb\r\n"},
        {"x<BR>", "<br>", "\r\n", "x<BR>"},
        {"abab", "ab", "xaby", "xabyxaby"}, // new text holds the old: once each, ends
        {"", "a", "b", ""},
        {"abc", "", "x", "abc"},
    };
    // Each case is copied, because ReplaceAll changes its first argument in place.
    for (auto c : cases) {
        ReplaceAll(c.text, c.from, c.to);
        EXPECT_EQ(c.text, c.want);
    }
}

TEST(Text, Lines) {
    // JoinLines ends every line with CR LF, the last one included, and an empty line in the middle
    // survives the round trip.
    EXPECT_EQ(JoinLines(SplitLines("a\nb")), "a\r\nb\r\n");
    EXPECT_EQ(JoinLines(SplitLines("a\rb\r\n")), "a\r\nb\r\n");
    EXPECT_EQ(JoinLines(SplitLines("a\r\n\r\nb")), "a\r\n\r\nb\r\n");
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(Text, TrimsAndBackslash) {
    EXPECT_EQ(TrimBlanks("    "), "");
    // Only spaces count as blanks here, so the tab in "\ta " stays.
    EXPECT_EQ(TrimBlanks(" a b "), "a b");
    EXPECT_EQ(TrimBlanks("\ta "), "\ta");
    EXPECT_EQ(TrimLeadingBlanks(" "), " ");
    // Every dropped blank keeps at most the next 10,000 characters.
    EXPECT_EQ(TrimLeadingBlanks("  " + std::string(20000, 'x')), std::string(9999, 'x'));
    // Trailing blanks are left alone by the leading trim: 1 + 20000 = 20001.
    EXPECT_EQ(TrimLeadingBlanks("x" + std::string(20000, ' ')).size(), 20001u);
    EXPECT_EQ(TrimTrailingBlanks(" "), "");
    EXPECT_EQ(AddBackslash("/x"), std::string("/x") + platform::kPathSep); // '\\' on Windows
    // A trailing '/' already counts as an end separator whatever kPathSep is, and the empty path
    // gets none.
    EXPECT_EQ(AddBackslash("/x/"), "/x/");
    EXPECT_EQ(AddBackslash(""), "");
}

TEST(Text, Hex) {
    EXPECT_EQ(HexToInt("FF"), 255);
    EXPECT_EQ(HexToInt("ff"), -17); // lower case counts as -1 per digit: (-1)*16 + -1
    // Eight digits fill 32 bits, so "FFFFFFFF" comes out as -1.
    EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
    // Digits are read in pairs, and the odd fifth digit is dropped: 0x41 and 0x42 give "AB".
    EXPECT_EQ(HexToBytes("41424"), std::string("AB"));
    // The result is a single byte, so "1FF" gives 0xFF.
    EXPECT_EQ(HexToByte("1FF"), 0xFF);
}

#include "settings/encoding.h"

TEST(Encoding, DecodesWindows1252UnlessUtf8) {
    // Text that is already valid UTF-8 passes unchanged. Otherwise each byte is read as
    // Windows-1252, and plain ASCII is the same either way.
    EXPECT_EQ(DecodeHostText("\xF6" "ffnen"), "\xC3\xB6" "ffnen");       // ö in Windows-1252
    EXPECT_EQ(DecodeHostText("\xC3\xB6" "ffnen"), "\xC3\xB6" "ffnen");   // already UTF-8
    EXPECT_EQ(DecodeHostText("\x80"), "\xE2\x82\xAC");                   // euro sign
    EXPECT_EQ(DecodeHostText("plain"), "plain");
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));                                // overlong '/'
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));                                // truncated
}

TEST(Encoding, TextGoesBackToTheWindows1252BytesItCameFrom) {
    // Every byte read from a Windows-1252 file leaves as the same byte.
    for (int b = 0; b < 256; ++b) {
        // Every one of the 256 byte values, including control bytes and NUL, is converted on its
        // own.
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(byte)), byte) << b;
    }
    EXPECT_EQ(Utf8ToWindows1252("M\xC3\xBCller: \xE2\x82\xAC"), "M\xFCller: \x80");
    // No Windows-1252 byte (U+0142, U+20BF, U+1F600): the UTF-8 bytes stay, nothing is lost.
    EXPECT_EQ(Utf8ToWindows1252("\xC5\x82\xE2\x82\xBF\xF0\x9F\x98\x80"),
              "\xC5\x82\xE2\x82\xBF\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWindows1252("a\xFC\xC3"), "a\xFC\xC3"); // not UTF-8: bytes as they are
    EXPECT_EQ(Utf8ToWindows1252(""), "");
}
