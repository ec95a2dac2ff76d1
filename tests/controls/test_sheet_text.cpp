/*
 * Checks PlainSheetText, which turns coded sheet text from a 0-based start into the plain text of
 * the page shown there.
 */
#include "controls/sheet_text.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(SheetText, PlainTextOfTheShownPage) {
    struct Case {
        const char* what;
        std::u32string text;
        std::size_t start;
        std::u32string want;
    };
    // CR LF, a lone CR and a lone LF each become "\n", a tab becomes a blank, and backspace and
    // every "^" code are dropped. A final line break leaves no trailing "\n", and start 11 is the
    // index just past "^p".
    const Case cases[] = {
        {"lines of a message", U"Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?\r\n", 0,
         U"Download war erfolgreich.\n\nUpdate jetzt installieren?"},
        {"style codes draw nothing", U"^fFett^f und ^kkursiv^k, ^c^urot^u^c\r\n", 0,
         U"Fett und kursiv, rot"},
        {"a caret at the very end", U"Ende^", 0, U"Ende"},
        {"unknown code letters vanish too", U"a^xb^^c\r\n", 0, U"abc"},
        {"the page ends at ^p", U"Seite 1\r\n^pSeite 2\r\n", 0, U"Seite 1"},
        {"from a later start", U"Seite 1\r\n^pSeite 2\r\n", 11, U"Seite 2"},
        {"start beyond the text", U"kurz", 99, U""},
        {"lone CR, lone LF, TAB and BS", U"a\rb\nc\td\be", 0, U"a\nb\nc de"},
        {"umlauts stay", U"Grün für Jürgen\r\n", 0, U"Grün für Jürgen"},
        {"empty", U"", 0, U""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainSheetText(c.text, c.start), c.want) << c.what;
}
