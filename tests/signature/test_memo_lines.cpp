// The memo's German lines about an update's signature.
#include "signature/memo_lines.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(SignatureMemoLine, OneLinePerVerdict) {
    PublicKey key;
    // The memo shows the key id as sixteen upper-case hex digits with the last byte first, so 0x9b
    // ends the text and 0xcf begins it.
    key.keyId = {0x9b, 0xab, 0x50, 0x94, 0x89, 0x71, 0x4f, 0xcf};
    const std::string invalid =
        "Die Signatur des Updates ist ungültig: das Update wird nicht verwendet.";
    struct Case {
        Verdict verdict;
        std::string line;
    };
    // In the trusted comment a tab, a CR and an LF each become one blank, so "\r\n" gives two. An
    // empty comment still gets the prefix with its trailing blank. Legacy, Malformed and Invalid
    // all share one refusal line, while WrongKey has its own.
    const Case cases[] = {
        {{SignatureCheck::Good, "timestamp:1797131741\tfile:update.exe"},
         "Signatur geprüft (Schlüssel CF4F71899450AB9B): timestamp:1797131741 file:update.exe"},
        {{SignatureCheck::Good, "Version 4.6\r\nzweite Zeile\n"},
         "Signatur geprüft (Schlüssel CF4F71899450AB9B): Version 4.6  zweite Zeile "},
        {{SignatureCheck::Good, ""}, "Signatur geprüft (Schlüssel CF4F71899450AB9B): "},
        {{SignatureCheck::WrongKey, ""},
         "Das Update ist mit einem anderen Schlüssel signiert: das Update wird nicht verwendet."},
        {{SignatureCheck::Invalid, ""}, invalid},
        {{SignatureCheck::Legacy, ""}, invalid},
        {{SignatureCheck::Malformed, ""}, invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignatureMemoLine(c.verdict, key), c.line) << c.verdict.trustedComment;
    EXPECT_EQ(MissingSignatureMemoLine(),
              "Keine Signatur zum Update gefunden: das Update wird nicht verwendet.");
}

TEST(UnusableKeyMemoLine, NamesTheKeySource) {
    PublisherKey file{KeySource::File, std::nullopt, "/opt/vextorin/vextupdate.pub"};
    // A key file is named by its path.
    EXPECT_EQ(UnusableKeyMemoLine(file), "Die Schlüsseldatei /opt/vextorin/vextupdate.pub ist "
                                         "unbrauchbar: das Update wird nicht verwendet.");
    PublisherKey builtIn{KeySource::BuiltIn, std::nullopt, "built-in"};
    // The built-in source is named in words; its origin text is not printed.
    EXPECT_EQ(UnusableKeyMemoLine(builtIn),
              "Der eingebaute Schlüssel ist unbrauchbar: das Update wird nicht verwendet.");
}
