// Server text for the memos: long lines are cut into display lines that lay out at once.
#include "app/memo_text.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Returns the result as std::string so that gtest compares and prints each case as plain text.
std::string Broken(const QString& text, qsizetype max) {
    return BreakLongLines(text, max).toStdString();
}

} // namespace

// Covers a line that fits, hard cuts inside a word, cuts after a blank, and existing line breaks.
TEST(MemoText, BreakLongLines) {
    struct Case {
        const char* what;
        const char* text;
        qsizetype max;
        const char* want;
    };
    // For example, "abcdefg hijklmnop" with max 8 has its blank at index 7, the last slot of the
    // line, so the cut goes after it, giving "abcdefg ". The rest is cut hard at 8, giving
    // "hijklmno" and then "p". In "ab cdefghijk" the blank at index 2 is too early, so the line is
    // cut hard after 8 characters.
    const Case cases[] = {
        {"short line", "abc", 4, "abc"},
        {"exactly the maximum", "abcd", 4, "abcd"},
        {"exactly the maximum, then a break", "abcd\nefgh\r\nij", 4, "abcd\nefgh\r\nij"},
        {"one word cut hard", "abcdefghij", 4, "abcd\nefgh\nij"},
        {"blank in the final quarter", "abcdefg hijklmnop", 8, "abcdefg \nhijklmno\np"},
        {"blank too early is not used", "ab cdefghijk", 8, "ab cdefg\nhijk"},
        {"blank at the very end", "abcdefg hi", 8, "abcdefg \nhi"},
        {"existing breaks restart the count", "abc\ndefg\rhij", 4, "abc\ndefg\rhij"},
        {"empty", "", 4, ""},
    };
    // Each case's description is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(Broken(QString::fromUtf8(c.text), c.max), c.want) << c.what;
}

TEST(MemoText, SurrogatePairsStayWhole) {
    // U+1F600 is two UTF-16 characters; the cut at 3 would fall between them.
    const QString text =
        QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("cd");
    // "ab" plus the two halves of the emoji plus "cd" is 6 units. A cut after 3 would leave a lone
    // high surrogate, so the first line stops after "ab". The pair and "c" make the second line of
    // 3, and "d" is left for the last.
    const QString broken = BreakLongLines(text, 3);
    EXPECT_EQ(broken.toStdString(), "ab\n\xF0\x9F\x98\x80"
                                    "c\nd");
    // No display line may begin with the second half of a pair.
    for (const QString& line : broken.split(QLatin1Char('\n')))
        EXPECT_TRUE(line.isEmpty() || !line.front().isLowSurrogate());
}

TEST(MemoText, OneMebibyteLineKeepsEveryCharacter) {
    // 1 MiB is 1048576 characters. The expected 256 full lines of kMemoLineChars each mean 4096
    // per line with the default maximum.
    const QString line(1024 * 1024, QLatin1Char('x'));
    const QString broken = BreakLongLines(line);
    const QStringList lines = broken.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 256);
    for (const QString& l : lines)
        EXPECT_EQ(l.size(), kMemoLineChars);
    // Removing the inserted breaks must give back the input exactly, so nothing was dropped or
    // added.
    EXPECT_EQ(QString(broken).remove(QLatin1Char('\n')), line);
}

TEST(MemoText, CrLfTextForTheMemo) {
    // CRLF becomes LF and the trailing break is dropped.
    EXPECT_EQ(MemoText("Neu\r\nText\r\n").toStdString(), "Neu\nText");
    EXPECT_EQ(MemoText("").toStdString(), "");
    // One character too many gives exactly one cut, and the final CRLF still disappears.
    EXPECT_EQ(MemoText(std::string(kMemoLineChars + 1, 'x') + "\r\n").toStdString(),
              std::string(kMemoLineChars, 'x') + "\nx");
}
