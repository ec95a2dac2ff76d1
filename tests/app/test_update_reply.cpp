/*
 * Checks the reply parsers of the update step without any network. ParseUpdateInfo reads the
 * information reply into its flags, offered version and text. ParseUpdateFileReply splits the file
 * reply, and ParseSizeText turns its size field into a number. RequestFileName and
 * IsSafeUpdateFileName judge the file names the server sends. Each test walks a table of inputs
 * and compares every field.
 */
#include "app/update_reply.h"

#include <gtest/gtest.h>

#include "settings/text.h"

using namespace vx;

TEST(UpdateReply, InformationReply) {
    struct Case {
        const char* reply;
        bool hasLines, hasUpdateLine;
        const char* version;
        const char* text;
        bool error;
    };
    const std::string longLine = "u:" + std::string(60, 'a') + ";b;c;" + std::string(60, 'v');
    // A u line counts only in lowercase and only as the first non-empty line. An empty fourth
    // field still yields a single blank as the version, and a Fehler or Error line in the text
    // marks an error report.
    const Case cases[] = {
        {"u:x;y;z;4.6.0.3<br>Neu: Diagramme<br>\r\n", true, true, "4.6.0.3", "Neu: Diagramme\r\n", false},
        {"\r\nu:x;y;z;4.6.0.3\r\nText\r\n", true, true, "4.6.0.3", "Text\r\n", false},
        {"u:a;b;c;;e\r\n", true, true, " ", "", false},
        {"U:x;y;z;4.6\r\nText\r\n", true, false, "", "U:x;y;z;4.6\r\nText\r\n", false},
        {"Text\r\nu:x;y;z;4.6\r\n", true, false, "", "Text\r\nu:x;y;z;4.6\r\n", false},
        {"<br>", false, false, "", "", false},
        {"<br>\r\n", false, false, "", "", false},
        {"a<br><br>\r\n", true, false, "", "a\r\n\r\n", false},
        {"", false, false, "", "", false},
        {"Fehler: Passwort falsch\r\n", true, false, "", "Fehler: Passwort falsch\r\n", true},
        {"u:x;y;z;-\r\nError: gesperrt\r\n", true, true, "-", "Error: gesperrt\r\n", true},
    };
    for (const auto& c : cases) {
        const UpdateInfo info = ParseUpdateInfo(c.reply);
        EXPECT_EQ(info.hasLines, c.hasLines) << c.reply;
        EXPECT_EQ(info.hasUpdateLine, c.hasUpdateLine) << c.reply;
        EXPECT_EQ(info.offeredVersion, c.version) << c.reply;
        EXPECT_EQ(info.text, c.text) << c.reply;
        EXPECT_EQ(info.isErrorReport, c.error) << c.reply;
    }
    // Only the first 100 characters from the colon on are split: field 4 is cut short.
    const UpdateInfo cut = ParseUpdateInfo(longLine + "\r\n");
    // Worked number: 100 characters from the colon take the colon (1), sixty a's (60) and ";b;c;"
    // (5), which leaves 34 v's for the version.
    EXPECT_EQ(cut.offeredVersion, std::string(100 - 1 - 60 - 5, 'v'));
    // The limit counts characters: umlauts in the first fields do not shorten the version.
    std::string umlauts;
    for (int i = 0; i < 50; ++i)
        umlauts += "\xC3\xA4";
    // Fifty ä are 100 bytes but only 50 characters, so the cut is not reached and the whole
    // version survives.
    EXPECT_EQ(ParseUpdateInfo("u:" + umlauts + ";y;z;4.6.0.3\r\n").offeredVersion, "4.6.0.3");
    EXPECT_EQ(FieldSep(), ';');
}

TEST(UpdateReply, FileReply) {
    struct Case { const char* reply; const char* name; const char* size; std::optional<int> value; };
    const Case cases[] = {
        {"file.exe;1234;\r\n", "file.exe", "1234", 1234},
        {"file.exe;1234\r\n", "file.exe", "1234\r\n", 1234}, // trailing line break tolerated
        {"file.exe;12a4;\r\n", "file.exe", "12a4", std::nullopt},
        {"", "", "", std::nullopt},
        {"f.zip;3000000000;\r\n", "f.zip", "3000000000", std::nullopt}, // beyond 32 bits
        {"f.zip; 42;", "f.zip", " 42", 42},
    };
    for (const auto& c : cases) {
        const UpdateFileReply r = ParseUpdateFileReply(c.reply);
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_EQ(r.sizeText, c.size);
        EXPECT_EQ(ParseSizeText(r.sizeText), c.value) << c.reply;
    }
}

TEST(UpdateReply, ServerFileNames) {
    struct Case { const char* name; const char* request; bool safe; };
    // The request name drops folder parts. Names with .. segments, a leading slash or backslash, a
    // drive letter, or no file part are unsafe, while "..update.zip" is a plain name and passes.
    const Case cases[] = {
        {"update.zip", "update.zip", true},     {"sub\\update.exe", "update.exe", true},
        {"sub/update.exe", "update.exe", true}, {"../evil.exe", "evil.exe", false},
        {"a\\..\\..\\evil", "evil", false},     {"/etc/evil", "evil", false},
        {"C:\\evil.exe", "evil.exe", false},    {"\\evil.exe", "evil.exe", false},
        {"", "", false},                         {"sub/", "", false},
        {"..update.zip", "..update.zip", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RequestFileName(c.name), c.request) << c.name;
        EXPECT_EQ(IsSafeUpdateFileName(c.name), c.safe) << c.name;
    }
}
