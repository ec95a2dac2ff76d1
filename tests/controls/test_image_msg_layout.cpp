/*
 * Checks the widget-free layout arithmetic behind the image control and the message dialog with
 * table-driven gtest cases. The cases cover fitting and centring a picture, cutting a caption to a
 * width, and splitting a message at CR LF. They also cover sizing the dialog and placing its
 * buttons, symbol and caption. Each row fixes exact pixel results, so any change in rounding shows
 * up as a failing row.
 */
#include "controls/image_layout.h"
#include "controls/msg_layout.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ImageLayout, FitNeverEnlargesAndKeepsTheRatio) {
    struct Case {
        int aw, ah, pw, ph, w, h;
    };
    // The fields are area width and height, picture width and height, and expected width and
    // height. For example, 400 x 1000 at 139 wide gives 1000 * 139 / 400 = 347.5, cut to 347.
    const Case cases[] = {
        {139, 380, 300, 600, 139, 278},  // only wider
        {139, 380, 400, 1000, 139, 347}, // wider and taller, first height fits
        {100, 380, 1000, 400, 100, 40},
        {139, 380, 200, 900, 84, 380},  // first height 625 is too tall
        {139, 380, 100, 500, 76, 380},  // only taller
        {139, 380, 100, 100, 100, 100}, // smaller: own size
        {139, 380, 139, 380, 139, 380},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitPicture(c.aw, c.ah, c.pw, c.ph), (PixRect{0, 0, c.w, c.h}))
            << c.pw << "x" << c.ph << " in " << c.aw << "x" << c.ah;
}

TEST(ImageLayout, CentreUsesIntegerHalves) {
    // The left edge is the area's half width minus the picture's: 139 / 2 - 100 / 2 = 69 - 50 =
    // 19, and 380 / 2 - 100 / 2 = 140. A larger picture goes negative, as in 100 / 2 - 201 / 2 =
    // 50 - 100 = -50.
    EXPECT_EQ(CenterIn({0, 0, 139, 380}, {0, 0, 100, 100}), (PixRect{19, 140, 119, 240}));
    EXPECT_EQ(CenterIn({1, 1, 138, 379}, {1, 1, 101, 101}), (PixRect{19, 140, 119, 240}));
    EXPECT_EQ(CenterIn({0, 0, 100, 100}, {0, 0, 201, 51}), (PixRect{-50, 25, 151, 76}));
}

TEST(ImageLayout, CaptionCutEndsAtTheCharacterThatReachesTheWidth) {
    // Every character is 7 pixels wide here, so 5 characters reach 35. The cut keeps the character
    // that reaches or passes the width, and never more than 255 characters.
    const auto width = [](const std::u32string& s) { return static_cast<int>(s.size()) * 7; };
    EXPECT_EQ(CutCaption(U"short", 35, width), U"short");
    EXPECT_EQ(CutCaption(U"a longer caption", 35, width), U"a lon"); // 35 reached at 5
    EXPECT_EQ(CutCaption(U"a longer caption", 36, width), U"a long");
    EXPECT_EQ(CutCaption(std::u32string(2000, U'x'), 7000, width).size(), 255u);
}

TEST(MessageLayout, SplitAtCrLf) {
    using L = std::vector<std::u32string>;
    EXPECT_EQ(SplitMessage(U"Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"),
              (L{U"Download war erfolgreich.", U"", U"Update jetzt installieren?"}));
    EXPECT_EQ(SplitMessage(U"one line"), (L{U"one line"}));
    // Empty input gives no lines and a final CR LF gives no empty last line. A bare LF or CR does
    // not break a line, and each line is cut to 10000 characters.
    EXPECT_EQ(SplitMessage(U""), L{});
    EXPECT_EQ(SplitMessage(U"ends\r\n"), (L{U"ends"}));
    EXPECT_EQ(SplitMessage(U"\r\n\r\nx"), (L{U"", U"", U"x"}));
    EXPECT_EQ(SplitMessage(U"bare\nLF\rCR"), (L{U"bare\nLF\rCR"}));
    const auto cut = SplitMessage(U"a\r\n" + std::u32string(12000, U'y'));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].size(), 10000u);
}

// The rows give a width of ceil(widest * 1.1) + 147, capped at 800; for example, 150 gives 165 +
// 147 = 312. The height is 78 plus 21 per line at line height 18.
TEST(MessageLayout, MsgSize) {
    struct Case {
        int widest, lines, lineHeight, w, h;
    };
    const Case cases[] = {
        {0, 0, 18, 147, 78},
        {150, 3, 18, 165 + 57 + 90, 141},
        {15, 1, 18, 17 + 147, 99}, // 16.5 rounds up
        {700, 2, 18, 800, 120},    // at most 800 wide
    };
    for (const auto& c : cases) {
        const MsgSize s = MessageOuterSize(c.widest, c.lines, c.lineHeight);
        EXPECT_EQ(s.width, c.w) << c.widest;
        EXPECT_EQ(s.height, c.h) << c.widest;
    }
}

TEST(MessageLayout, ButtonsWidenAndCentre) {
    // Yes and No need a bar of at least 240, and all three need 360. A wider bar is kept, and OK
    // alone or the value 15 leaves the width as it is.
    EXPECT_EQ(WidenForButtons(147, mbYes | mbNo), 240);
    EXPECT_EQ(WidenForButtons(300, mbOK | mbCancel), 300);
    EXPECT_EQ(WidenForButtons(147, mbYes | mbNo | mbCancel), 360);
    EXPECT_EQ(WidenForButtons(147, mbOK), 147);
    EXPECT_EQ(WidenForButtons(147, 15), 147);

    // Design lefts for yes, no, ok and cancel, with buttons 113 wide. A Yes/No pair with its
    // 4-pixel gap is 230 wide, centred in 240 at (240 - 230) / 2 = 5 and 5 + 117 = 122. OK alone
    // in 241 sits at (241 - 113) / 2 = 64, and buttons outside the set keep their design lefts.
    const ButtonLefts design{64, 180, 12, 244};
    struct Case {
        std::uint16_t buttons;
        int bar;
        ButtonLefts want;
    };
    const Case cases[] = {
        {mbYes | mbNo, 240, {5, 122, 12, 244}},
        {mbYes | mbNo | mbCancel, 360, {7, 124, 12, 240}},
        {mbOK, 241, {64, 180, 64, 244}},
        {mbOK | mbCancel, 300, {64, 180, 35, 152}},
        {mbYes | mbOK, 300, design}, // not one of the four sets
        {mbYes, 300, design},
    };
    for (const auto& c : cases) {
        const ButtonLefts got = PlaceButtons(c.buttons, c.bar, 113, design);
        EXPECT_EQ(got.yes, c.want.yes) << c.buttons;
        EXPECT_EQ(got.no, c.want.no) << c.buttons;
        EXPECT_EQ(got.ok, c.want.ok) << c.buttons;
        EXPECT_EQ(got.cancel, c.want.cancel) << c.buttons;
    }
}

TEST(MessageLayout, GlyphAndCaptionCentredAsOnePair) {
    struct Case {
        int buttonW, buttonH, glyphW, glyphH, captionW, captionH, spacing;
        GlyphCaptionPlace want;
    };
    // Glyph, spacing and caption are centred as one block. For OK, 18 + 4 + 16 = 38 and (113 - 38)
    // / 2 = 37, so the caption starts at 37 + 22 = 59. Each part's top is centred on its own, e.g.
    // (25 - 18) / 2 = 3.
    const Case cases[] = {
        {113, 25, 18, 18, 16, 14, 4, {37, 3, 59, 5}},  // "OK": the pair's middle is the button's
        {113, 25, 18, 18, 34, 15, 4, {28, 3, 50, 5}},  // odd spare pixel goes right
        {113, 25, 0, 0, 30, 14, 0, {41, 12, 41, 5}},   // caption only
        {40, 20, 18, 18, 60, 14, 4, {-21, 1, 1, 3}},   // wider than the button: both sides cut
    };
    for (const auto& c : cases) {
        const GlyphCaptionPlace got = PlaceGlyphAndCaption(c.buttonW, c.buttonH, c.glyphW, c.glyphH,
                                                           c.captionW, c.captionH, c.spacing);
        EXPECT_EQ(got.glyphLeft, c.want.glyphLeft) << c.captionW;
        EXPECT_EQ(got.glyphTop, c.want.glyphTop) << c.captionW;
        EXPECT_EQ(got.captionLeft, c.want.captionLeft) << c.captionW;
        EXPECT_EQ(got.captionTop, c.want.captionTop) << c.captionW;
    }
}
