/*
 * Checks the pure wizard rules without any window: the sort key taken from a program version, each
 * page's buttons, header and indicator, and the page moves. It also covers splitting the caller
 * argument into program and parameters, keeping a window frame inside the free screen area, and
 * reading the first command-line argument. Each test walks a table of inputs and expected results
 * and streams the failing input into the message.
 */
#include "app/caller.h"
#include "app/page_rules.h"
#include "app/version_key.h"
#include "app/window_place.h"

#include <gtest/gtest.h>

#include "settings/text.h"

using namespace vx;

// The key is the second dot field padded with zeros on the right to three characters, so "5" gives
// 500, "45" gives 450 and "1234" stays 1234. A field that does not read as a number gives 0, and a
// leading blank is kept, so " 5" becomes " 50", which is 50.
TEST(WizardRules, MinorVersionKey) {
    struct Case { const char* version; int key; };
    const Case cases[] = {
        {"4.5.0.12", 500}, {"4.45.1.0", 450}, {"4.10.0.0", 100}, {"4.1234.0.0", 1234},
        {"4.49.0.0", 490}, {"4.1000.0.0", 1000}, {"?", 0}, {"", 0}, {"4", 0},
        {"4..0.0", 0}, // an empty field reads as one blank: " 00" -> 0
        {"4.x.0.0", 0}, {"4. 5.0.0", 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinorVersionKey(c.version), c.key) << c.version;
    EXPECT_EQ(FieldSep(), ';');
}

// Pages 1 and 4 carry the same state. Pages above 3 show that the indicator is just the page plus
// one over a fixed total of four, e.g. page 5 gives "[6 von 4]".
TEST(WizardRules, PageStatesAndNavigation) {
    struct Row { int page; bool back, next, finish; const char* header; const char* indicator; };
    const Row rows[] = {
        {0, false, true, false, "Aufgabe des Assistenten", "[1 von 4]"},
        {1, false, true, true, "Update-Informationen", "[2 von 4]"},
        {2, false, false, true, "Downloadfortschritt", "[3 von 4]"},
        {3, true, false, false, "", "[4 von 4]"},
        {4, false, true, true, "Update-Informationen", "[2 von 4]"},
        {5, true, true, false, "Downloadfortschritt", "[6 von 4]"},
        {6, false, false, true, "", "[7 von 4]"},
        {7, false, false, true, "", "[8 von 4]"},
    };
    for (const auto& r : rows) {
        const PageState s = PageStateFor(r.page);
        EXPECT_EQ(s.back, r.back) << r.page;
        EXPECT_EQ(s.next, r.next) << r.page;
        EXPECT_EQ(s.finish, r.finish) << r.page;
        EXPECT_STREQ(s.header, r.header);
        EXPECT_EQ(PageIndicator(r.page), r.indicator);
    }
    // With true, Weiter goes from page 0 to page 1, and with false to page 4; the download and
    // last pages have no next page and give -1.
    EXPECT_EQ(NextPage(0, true), 1);
    EXPECT_EQ(NextPage(0, false), 4);
    for (int p : {2, 3, 6, 7})
        EXPECT_EQ(NextPage(p, true), -1);
    EXPECT_EQ(BackPage(0, true), -1);
    EXPECT_EQ(BackPage(4, false), 0);
    EXPECT_EQ(BackPage(1, true), 0);
}

TEST(WizardRules, CallerArgument) {
    struct Case { const char* arg; bool startable; const char* program; const char* params; };
    const Case cases[] = {
        {"/opt/vx/vextorin4.exe", true, "/opt/vx/vextorin4.exe", ""},
        {"/opt/vx/vextorin4.exe/abc", true, "/opt/vx/vextorin4.exe", "\"abc\""},
        {"C:\\P\\host.exe/abc", true, "C:\\P\\host.exe", "\"abc\""},
        {"/opt/x.exe.d/host.exe/a b", true, "/opt/x.exe.d/host.exe", "\"a b\""},
        {"/opt/vx/vextorin4", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const CallerStart plan = PlanCallerStart(c.arg);
        EXPECT_EQ(plan.startable, c.startable) << c.arg;
        EXPECT_EQ(plan.program, c.program) << c.arg;
        EXPECT_EQ(plan.params, c.params) << c.arg;
    }
    // However long the suffix, the quoted parameters stop at 257 characters.
    const std::string longSuffix(300, 'x');
    EXPECT_EQ(PlanCallerStart("/a.exe/" + longSuffix).params.size(), 257u);
    EXPECT_EQ(CallerSuffix("/a.exe/abc"), "abc");
    EXPECT_EQ(CallerSuffix("/a.exe"), "/a.exe");
}

TEST(WizardRules, WindowStaysInsideTheFreeScreenArea) {
    struct Case {
        const char* what;
        QRect available, frame;
        QPoint want;
    };
    // The frame keeps its size and is shifted only as far as needed, e.g. x = 800 - 620 = 180 at
    // the right edge. Along a side where the frame is larger than the area, it is put at the
    // area's start, which gives 0 for a height of 410 in 364.
    const Case cases[] = {
        {"fits where it is", {0, 0, 1366, 728}, {373, 100, 620, 410}, {373, 100}},
        // QT_SCALE_FACTOR=2 on 1366x768: the specified top of 100 becomes 200 device pixels.
        {"button bar below the screen", {0, 0, 683, 364}, {31, 100, 620, 410}, {31, 0}},
        {"task bar at the top", {0, 40, 1366, 728}, {373, 10, 620, 410}, {373, 40}},
        {"past the right edge", {0, 0, 800, 600}, {500, 100, 620, 410}, {180, 100}},
        {"second screen on the left", {-1280, 0, 1280, 1024}, {-1400, 100, 620, 410}, {-1280, 100}},
        {"larger than the screen", {0, 0, 600, 400}, {10, 100, 620, 410}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vx::PlaceInside(c.available, c.frame), c.want);
    }
}

TEST(WizardRules, FirstArgumentByThePlainRule) {
    struct Case { const char* commandLine; const char* first; };
    // The program name is skipped and the next argument runs to an unquoted blank or tab. Quotes
    // only switch blank handling and are dropped, so a"b c"d gives ab cd, and a missing argument
    // or a bare "" gives an empty text.
    const Case cases[] = {
        // a backslash before the closing quote is a letter, not an escape
        {R"("C:\Programme\Vx\vextupdate.exe" "C:\V\vextorin4.exe/C:\Daten\")", R"(C:\V\vextorin4.exe/C:\Daten\)"},
        {R"(vextupdate.exe C:\V\vextorin4.exe/abc)", R"(C:\V\vextorin4.exe/abc)"},
        {R"(vextupdate.exe "C:\Pro gramme\v.exe/a b" zweites)", R"(C:\Pro gramme\v.exe/a b)"},
        {"vextupdate.exe\t\tvextorin4.exe/x", "vextorin4.exe/x"},
        {R"("C:\a b\vextupdate.exe")", ""},
        {"vextupdate.exe   ", ""},
        {R"(vextupdate.exe "")", ""},
        {R"(vextupdate.exe a"b c"d e)", "ab cd"},
        {R"(vextupdate.exe x\"y z)", R"(x\y z)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstArgumentPlain(c.commandLine), c.first) << c.commandLine;
}
