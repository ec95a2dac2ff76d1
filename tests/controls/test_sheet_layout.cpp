/*
 * Checks the sheet layout functions without a widget. JoinSheetLines turns the lines into one
 * text, and LayoutSheet breaks that text into placed lines from a 0-based start, using a measure
 * callback. MeasureCoded adds up the width of a coded piece while updating a style, and SelectPage
 * finds where a page begins. A fixed-width measure makes every break and x easy to work out by
 * hand, with R = clientWidth - 2 minus both margins and a piece that would reach R moved down a
 * line.
 */
#include "controls/sheet_layout.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// 10 px per character, 12 px in bold: enough to see which style a piece was measured in.
int FixedMeasure(std::u32string_view piece, const TextStyle& style) {
    return static_cast<int>(piece.size()) * (style.bold ? 12 : 10);
}

// Lays out from the 0-based index start with a default style; a zero line height becomes 16 so
// tests need not set one.
std::vector<PlacedLine> Layout(const std::vector<std::u32string>& lines, SheetParams p,
                               std::size_t start = 0) {
    if (p.lineHeight == 0)
        p.lineHeight = 16;
    return LayoutSheet(JoinSheetLines(lines), start, p, {}, FixedMeasure);
}

std::vector<std::u32string> Texts(const std::vector<PlacedLine>& placed) {
    std::vector<std::u32string> out;
    for (const auto& l : placed)
        out.push_back(l.text);
    return out;
}

using L = std::vector<std::u32string>;

} // namespace

TEST(SheetLayout, WordWrapCases) {
    struct Case {
        const char* what;
        L lines;
        int clientWidth; // R = clientWidth - 2 with no margins
        L want;
    };
    // Worked cuts: at 47, R = 45, so "abcd" (40) fits and a fifth letter (50) reaches R. At 27, R
    // = 25: "ab" is 20 and the bold "c" after "^f" would add 12, so the cut falls after the code,
    // and bold "cd" (24) fits below 25.
    const Case cases[] = {
        // "bbb " would bring the width to exactly R = 80: it starts the next line.
        {"wraps before the word that reaches R", {U"aaa bbb ccc"}, 82, {U"aaa ", U"bbb ccc"}},
        {"fits below R", {U"aaa bbb"}, 83, {U"aaa bbb"}},
        {"over-long word is cut and continued", {U"abcdefghij"}, 47, {U"abcd", U"efgh", U"ij"}},
        {"a run of blanks stays with its line", {U"ab   cd"}, 62, {U"ab   ", U"cd"}},
        {"empty lines keep their gap", {U"a", U"", U"b"}, 200, {U"a", U"", U"b"}},
        // The cut keeps "^f" with its letter; the bold it opens makes the next lines 12 px a
        // letter.
        {"a cut word carries its style on", {U"ab^fcdef"}, 27, {U"ab^f", U"cd", U"ef"}},
        // A sheet narrower than its margins: one character per line, and layout ends.
        {"at least one character per line", {U"abc"}, 3, {U"a", U"b", U"c"}},
        {"a code counts as its letter's companion", {U"^fab"}, 3, {U"^f", U"a", U"b"}},
    };
    for (const auto& c : cases) {
        SheetParams p;
        p.clientWidth = c.clientWidth;
        EXPECT_EQ(Texts(Layout(c.lines, p)), c.want) << c.what;
    }
}

// Line i sits at topDist + i * lineHeight (5, 23, 41), empty lines included, and left-aligned x is
// LeftDist + 2 = 2.
TEST(SheetLayout, LinesAreLineHeightApartFromTopDist) {
    SheetParams p;
    p.clientWidth = 200;
    p.topDist = 5;
    p.lineHeight = 18;
    const auto placed = Layout({U"one", U"", U"two"}, p);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].y, 5);
    EXPECT_EQ(placed[1].y, 23);
    EXPECT_EQ(placed[2].y, 41);
    EXPECT_EQ(placed[2].x, 2);
}

// With wrapping off, the 27-character line is 270 px wide and is still right-aligned to R = 28, so
// its x goes negative.
TEST(SheetLayout, WithoutWordWrapALineRunsToItsEnd) {
    SheetParams p;
    p.clientWidth = 30;
    p.wordWrap = false;
    p.align = TextAlign::Right;
    const auto placed = Layout({U"much too long for the sheet", U"x"}, p);
    ASSERT_EQ(Texts(placed), (L{U"much too long for the sheet", U"x"}));
    EXPECT_EQ(placed[0].x, 28 - 270);
}

// Right gives x = R - width, Left gives x = leftDist + 2, and Center gives x = (R - width) / 2
// with no shift by L.
TEST(SheetLayout, AlignmentFormulas) {
    struct Case {
        TextAlign align;
        int width, leftDist, rightDist;
        int wantX;
    };
    const Case cases[] = {
        {TextAlign::Right, 200, 10, 0, 138},             // 200 - 10 - 0 - 2 - 50
        {TextAlign::Right, 200, 0, 10, 138},             // both margins move R in
        {TextAlign::Left, 200, 10, 0, 12},               // L = LeftDist + 2
        {TextAlign::Center, 200, 10, 0, (188 - 50) / 2}, // L plays no part
        {TextAlign::Center, 200, 0, 0, 74},
    };
    for (const auto& c : cases) {
        SheetParams p;
        p.clientWidth = c.width;
        p.leftDist = c.leftDist;
        p.rightDist = c.rightDist;
        p.align = c.align;
        const auto placed = Layout({U"abcde"}, p); // 50 px
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].x, c.wantX) << static_cast<int>(c.align) << " " << c.leftDist;
    }
}

// The blank that ends a line counts in its width: "abc " is 40 px, so x = 60 - 40 = 20, while
// "def" gets 60 - 30.
TEST(SheetLayout, TrailingBlankCountsForRightAlignment) {
    SheetParams p;
    p.clientWidth = 62; // R = 60
    p.align = TextAlign::Right;
    const auto placed = Layout({U"abc def"}, p);
    ASSERT_EQ(Texts(placed), (L{U"abc ", U"def"}));
    EXPECT_EQ(placed[0].x, 20);
    EXPECT_EQ(placed[1].x, 30);
}

// Codes have zero width, each run is measured in the style then in force (bold "ab" 24, plain "
// cd" 30), and st is left as the last code set it. Control characters, unknown codes, "^^" and a
// lone final caret add nothing.
TEST(SheetLayout, CodesHaveNoWidthAndBoldIsMeasuredBold) {
    TextStyle st;
    EXPECT_EQ(MeasureCoded(U"^fab^f cd", st, FixedMeasure), 24 + 30);
    EXPECT_FALSE(st.bold);
    EXPECT_EQ(MeasureCoded(U"a\tb\r\n\bc", st, FixedMeasure), 30);
    EXPECT_EQ(MeasureCoded(U"^x^^ab^", st, FixedMeasure), 20);
    st = {};
    MeasureCoded(U"^k^u^c", st, FixedMeasure);
    EXPECT_EQ(st, (TextStyle{false, true, true, true}));

    // Measuring a line does not leak its codes into the next line's start state.
    SheetParams p;
    p.clientWidth = 500;
    p.align = TextAlign::Right;
    const auto placed = Layout({U"^fab^f cd", U"ab"}, p);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].x, 498 - 54);
    EXPECT_EQ(placed[1].x, 498 - 20);
}

// A placed line's style is the one in force at its start, so the lines after an opening "^c" start
// highlighted until the line that follows its closing "^c".
TEST(SheetLayout, HighlightCarriesAcrossLines) {
    SheetParams p;
    p.clientWidth = 500;
    const auto placed = Layout({U"plain ^cred", U"still red", U"red^c plain", U"plain"}, p);
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_FALSE(placed[0].style.highlight);
    EXPECT_TRUE(placed[1].style.highlight);
    EXPECT_TRUE(placed[2].style.highlight);
    EXPECT_FALSE(placed[3].style.highlight);
}

// Layout stops at "^p". SelectPage's anfang is 1-based, hence the - 1; from there come the rest of
// the "^p" line, "second page" and the line before the next "^p". A start past the end gives one
// empty line.
TEST(SheetLayout, StartsAtAnfangAndStopsAtPageEnd) {
    SheetParams p;
    p.clientWidth = 500;
    const L lines{U"first page", U"more^p", U"second page", U"^p", U"third"};
    EXPECT_EQ(Texts(Layout(lines, p)), (L{U"first page", U"more"}));
    const std::u32string text = JoinSheetLines(lines);
    const PageChoice two = SelectPage(text, 2);
    EXPECT_EQ(two.page, 2);
    EXPECT_EQ(Texts(Layout(lines, p, two.anfang - 1)), (L{U"", U"second page", U""}));
    EXPECT_EQ(Texts(Layout(lines, p, 3)), (L{U"st page", U"more"}));
    EXPECT_TRUE(Layout({}, p).empty());
    EXPECT_EQ(Texts(Layout(lines, p, 1000)), (L{U""}));
}

TEST(SheetLayout, PageSelection) {
    const std::u32string text = U"aa^pbb^pcc\r\n"; // positions: first "^p" at 3, second at 7
    struct Case {
        int n, page;
        std::size_t anfang;
    };
    // anfang is the 1-based position just after the page's "^p" (3 + 2 = 5, 7 + 2 = 9). A page
    // above the count is clamped to the last, and 0 gives page 1.
    const Case cases[] = {{1, 1, 1}, {2, 2, 5}, {3, 3, 9}, {5, 3, 9}, {0, 1, 1}};
    for (const auto& c : cases) {
        const PageChoice got = SelectPage(text, c.n);
        EXPECT_EQ(got.page, c.page) << c.n;
        EXPECT_EQ(got.anfang, c.anfang) << c.n;
    }
    EXPECT_EQ(SelectPage(U"no pages\r\n", 4).page, 1);
    EXPECT_EQ(SelectPage(U"no pages\r\n", 4).anfang, 1u);
}
