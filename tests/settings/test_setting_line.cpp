// Pure parts of the settings reader: line cutting, number rules, value rules.
#include "settings/setting_line.h"
#include "settings/setting_values.h"
#include "settings/settings_file.h"
#include "settings/text.h"

#include <gtest/gtest.h>

#include "platform/path.h"

using namespace vx;

TEST(SettingLine, CutComments) {
    struct Case { std::string line, want; };
    // Each pair is input and expected result. A star ends the line, and failing that a double
    // quote does, so "name=\"quoted\"" keeps only "name=". A section header counts as a comment
    // only while "[" is at index 0 or 1, so one leading blank leaves " " but two blanks keep "
    // [print]". Brackets inside a value, as in datapath, stay.
    const Case cases[] = {
        {"a=b\r", "a=b"},
        {"a\rb\r", "ab\r"}, // only the first CR goes
        {"a=\nb\n", "a=b"},
        {"proxyport=8080 * office", "proxyport=8080 "},
        {"*useproxy=1", ""},
        {"name=\"quoted\"", "name="},
        {"a=\"b*c", "a=\"b"}, // "*" is looked for first
        {"[print]", ""},
        {" [print]", " "},
        {"  [print]", "  [print]"},
        {"datapath=[user]\\data\\", "datapath=[user]\\data\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutSettingLine(c.line), c.want) << c.line;
}

TEST(SettingLine, IntAndFloatRules) {
    struct IntCase { std::string text; int low, high, dflt, want; };
    // Fields are text, low, high, default and expected. Text that is out of range or cannot be
    // read gives the default: "9" against -4..4 gives 1, and "700" below 800 gives 1024. A leading
    // "$" or "x" reads hex, so "$500" is 0x500 = 1280 and "x320" is 0x320 = 800, both inside
    // 800..3600. The bounds are inclusive, as "-4" and "999999" show.
    const IntCase ints[] = {
        {"1", -4, 4, 1, 1},   {"9", -4, 4, 1, 1},        {"-4", -4, 4, 1, -4},
        {"700", 800, 3600, 1024, 1024},                  {"$500", 800, 3600, 1024, 1280},
        {"x320", 800, 3600, 1024, 800},                  {"0x1", 0, 1, 0, 1},
        {"abc", 0, 1, 1, 1},  {"", 0, 1, 0, 0},          {"2", 0, 1, 1, 1},
        {"1 2", 0, 99, 7, 7}, {"999999", 1, 999999, 80, 999999},
    };
    for (const auto& c : ints)
        EXPECT_EQ(IntSetting(c.text, c.low, c.high, c.dflt), c.want) << c.text;

    struct FloatCase { std::string text; double want; };
    // With these arguments the accepted range is 0 through 0.2 and anything else returns 0.1:
    // "0,3" and "-0,1" fall outside it, while "0" and "0,2" are kept. A comma and a point both
    // work as the decimal mark.
    const FloatCase floats[] = {
        {"0,15", 0.15}, {"0.15", 0.15}, {"0,3", 0.1}, {"0", 0.0}, {"-0,1", 0.1},
        {"0,1,2", 0.1}, {"abc", 0.1},   {"", 0.1},    {"0,2", 0.2},
    };
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so "0,15" need not
    // parse to exactly the literal 0.15.
    for (const auto& c : floats)
        EXPECT_DOUBLE_EQ(FloatSetting(c.text, 0.1, 0.2, 0.0), c.want) << c.text;
}

TEST(SettingValues, ModuleListToCodes) {
    struct Case { std::string text, want; };
    // Items are matched without regard to case ("NEU", "Gewichten"). Empty and unknown items are
    // dropped, and the codes that remain are joined with ';'. The full list shows the code for
    // each of the thirteen names in order.
    const Case cases[] = {
        {"druckausgabe;daten l\xC3\xB6schen", "4;h"},
        {"druckausgabe; auswerten", "4"}, // items are not trimmed
        {"neu;\xC3\xB6" "ffnen;bearbeiten;druckausgabe;bildschirminterview;listeneingabe;"
         "auswerten;internet-formular;urliste;befragungen verwalten;daten l\xC3\xB6schen;"
         "gewichten;berechnete variablen",
         "1;2;3;4;5;6;7;8;9;a;h;f;g"},
        {"NEU;;Gewichten;", "1;f"},
        {"unbekannt", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The separator is set to ',' before each call, so the check after it shows that
        // ModuleListToCodes leaves ';' in place whatever the caller had set.
        SetFieldSep(',');
        EXPECT_EQ(ModuleListToCodes(c.text), c.want) << c.text;
        EXPECT_EQ(FieldSep(), ';');
    }
}

TEST(SettingValues, UnscramblePasswordUndoesTheWriter) {
    // The writer's side, as the host scrambles passwords: hex of each byte XOR the key stream.
    auto scramble = [](const std::string& plain) {
        static const char* digits = "0123456789ABCDEF";
        std::uint32_t state = kPasswordSeed;
        std::string hex;
        for (const char ch : plain) {
            // A linear congruential step on 32-bit unsigned values, which wrap modulo 2^32, so
            // each character advances the key stream once.
            state = state * 134775813u + 1u;
            // (state * 224) >> 32 maps the whole 32-bit range onto 0..223, and adding 32 gives
            // 32..255. For example, a state of 2^31 gives 112 + 32 = 144.
            const auto key = static_cast<std::uint32_t>((std::uint64_t{state} * 224u) >> 32) + 32u;
            EXPECT_GE(key, 32u);
            EXPECT_LE(key, 255u);
            // Each XORed byte becomes two upper-case hex digits, high nibble first, so the output
            // is twice as long as the input and the empty password scrambles to "".
            const auto b = static_cast<unsigned char>(static_cast<unsigned char>(ch) ^ key);
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    };
    for (const std::string& plain :
         std::vector<std::string>{"geheim", "P@ss:w%rd", "", "\xE4\xF6\xFC"})
        EXPECT_EQ(UnscramblePassword(scramble(plain)), plain) << plain;
    EXPECT_EQ(UnscramblePassword(scramble("ab") + "F"), "ab"); // odd last digit ignored
    EXPECT_NE(UnscramblePassword(scramble("ab")), UnscramblePassword(scramble("ba")));
}

TEST(SettingValues, CrossboxAndNetMode) {
    struct Case { std::string value, want; };
    // A number with "#", with "$" for hex, or with no prefix becomes the character with that code,
    // so "#65", "65" and "$41" all give "A". Zero and 256 leave the text as given, and code 228
    // comes out as a two-byte UTF-8 sequence.
    const Case cases[] = {
        {"#65", "A"}, {"65", "A"}, {"x", "x"}, {"0", "0"}, {"#0", "#0"},
        {"#256", "#256"}, {"$41", "A"}, {"#228", "\xC3\xA4"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrossboxMark(c.value), c.want) << c.value;
    struct Mode { std::string value; int want; };
    // Unknown names give 0. The table uses no value 6 or 7.
    const Mode modes[] = {{"client", 2}, {"server", 1}, {"automatic", 3}, {"master", 4},
                          {"folder", 5}, {"cd", 8},     {"usb", 9},       {"other", 0}};
    for (const auto& m : modes)
        EXPECT_EQ(NetModeOf(m.value), m.want) << m.value;
}

TEST(SettingLine, ApplyTrimsLimitsAndKeepsPathCase) {
    THostSettings s;
    TProxyInfo p;
    // Blanks around both key and value are dropped and the key is matched without regard to case.
    // The proxy name is stored in lower case.
    ApplySettingLine("  ProxyName  =  Proxy.Example  ", s, p);
    EXPECT_EQ(p.ProxyName, "proxy.example");
    ApplySettingLine("CdPath = /Media/CD-Rom ", s, p);
    // Path values keep their case where the file system respects it.
    EXPECT_EQ(s.cdpath, platform::kPathsKeepCase ? "/Media/CD-Rom" : "/media/cd-rom");
    // A line with no "=", an unknown key, and a key with a blank inside are each ignored, so
    // serverip is still empty afterwards.
    ApplySettingLine("serverip", s, p); // no "="
    ApplySettingLine("unknown=1", s, p);
    ApplySettingLine("server ip=1.2.3.4", s, p);
    EXPECT_EQ(s.serverip, "");
    // A value of 300 characters is cut to its first 255, not refused.
    ApplySettingLine("serverip=" + std::string(300, 'a'), s, p);
    EXPECT_EQ(s.serverip, std::string(255, 'a'));
    // 255 characters, not bytes: a two-byte character counts once.
    ApplySettingLine("margin=" + std::string(254, 'a') + "\xC3\xA4" + "b", s, p);
    // 254 'a' plus the two-byte character make 255 characters, so the trailing "b" is the one cut
    // off.
    EXPECT_EQ(s.margin, std::string(254, 'a') + "\xC3\xA4");
    // An empty value is accepted and stores an empty string.
    ApplySettingLine("masterip=", s, p);
    EXPECT_EQ(s.masterip, "");
}

TEST(SettingsFile, ExtractSectionAndLines) {
    const std::string text = "a=1\r\n[print]\r\nb=2\r\n[international]\r\nc=3\r\n[x]\r\n";
    // A section runs from its header up to the next line that starts with "[", or to the end of
    // the text, and includes its own line ends. A header that is not found gives "".
    EXPECT_EQ(ExtractSection("[print]", text), "[print]\r\nb=2\r\n");
    EXPECT_EQ(ExtractSection("[international]", text), "[international]\r\nc=3\r\n");
    EXPECT_EQ(ExtractSection("[missing]", text), "");
    EXPECT_EQ(ExtractSection("[x]", text), "[x]\r\n");
    EXPECT_EQ(ExtractSection("[x]", "[x]"), "[x]");

    using Lines = std::vector<std::string>;
    // Empty text gives no lines and "\n" gives one empty line. CR LF, LF and a lone CR each end a
    // line, and a final line end adds no empty line after it.
    EXPECT_EQ(SplitLines(""), Lines{});
    EXPECT_EQ(SplitLines("\n"), Lines{""});
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\n\nb\r\n"), (Lines{"a", "", "b"}));
}
