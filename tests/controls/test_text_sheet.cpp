// The text sheet and the frame panel as real widgets, with the real font.
#include <QFontMetrics>
#include <QImage>
#include <QVBoxLayout>
#include <QtTest>

#include "controls/default_font.h"
#include "controls/frame_panel.h"
#include "controls/text_sheet.h"

using namespace vx;

namespace {

// A pixel size rather than a point size keeps the metrics independent of the screen's resolution.
QFont Arial13() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    return f;
}

// A white sheet with black Arial 13 px text.
void Prepare(TTextfolie& s, int w, int h) {
    s.resize(w, h);
    s.setFont(Arial13());
    s.setColor(Qt::white);
    s.setFontColor(Qt::black);
}

// The grey threshold also counts the antialiased edges of black glyphs on white.
bool IsInk(QRgb p) {
    return qGray(p) < 160;
}
// Demands a strong red channel and weak green and blue, so neither black ink nor white background
// matches.
bool IsRed(QRgb p) {
    return qRed(p) > 160 && qGreen(p) < 110 && qBlue(p) < 110;
}

// r is clipped to the image first, so callers may pass rectangles that run past its edge; QRect's
// right and bottom are inclusive.
int Count(const QImage& img, QRect r, bool (*pred)(QRgb)) {
    int n = 0;
    r &= img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// Leftmost and rightmost column holding ink in the band of rows [top, top + h).
std::pair<int, int> InkColumns(const QImage& img, int top, int h) {
    // With no ink in the band the result stays {width, -1}, so lo > hi.
    int lo = img.width(), hi = -1;
    for (int y = top; y < top + h && y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsInk(img.pixel(x, y))) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

} // namespace

// QtTest runs the private slots in declaration order, and a slot ending in _data supplies rows for
// the slot of the same name.
class TestTextSheet : public QObject {
    Q_OBJECT
  private slots:
    void defaults();
    void wrapsWithRealFont();
    void alignmentInPixels();
    void boldIsMeasuredAndDrawnBold();
    void highlightCarriesAcrossLines();
    void pagesAndAnfang();
    void surfaceFontBeforeAndAfterPaint();
    void lineListRepaintsAndCopies();
    void narrowSheetEnds();
    void framePanelSides_data();
    void framePanelSides();
    void framePanelIsAContainer();
    void screenshots();
};

// A fresh sheet is 200 by 150, and its line height is the default interface font's height + 3.
// setAnfang raises values below 1 to 1.
void TestTextSheet::defaults() {
    TTextfolie s;
    QCOMPARE(s.size(), QSize(200, 150));
    QCOMPARE(s.Anfang(), 1);
    QCOMPARE(s.Seite(), 1);
    QCOMPARE(s.LineHeight(), QFontMetrics(DefaultInterfaceFont()).height() + 3);
    QCOMPARE(s.HighLine(), -1);
    QCOMPARE(s.HighColor(), QColor(255, 0, 0));
    QVERIFY(s.WordWrap());
    QCOMPARE(s.AlignText(), TextAlign::Left);
    QCOMPARE(s.TopDist() + s.LeftDist() + s.RightDist(), 0);
    QCOMPARE(s.Lines().Count(), 0);
    s.setAnfang(-3);
    QCOMPARE(s.Anfang(), 1);
}

// Lays out with the real font's metrics and R = 160 - 2, since there are no margins.
void TestTextSheet::wrapsWithRealFont() {
    TTextfolie s;
    Prepare(s, 160, 200);
    s.Lines().Add(QStringLiteral("Das Update wird jetzt aus dem Internet geladen und danach "
                                 "installiert. Donaudampfschifffahrtsgesellschaftskapitän"));
    const QFontMetrics fm(s.font());
    const int r = 160 - 2;
    const auto lines = s.Layout();
    QVERIFY(lines.size() >= 4);
    QString joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString t = QString::fromStdU32String(lines[i].text);
        joined += t;
        // Every line, trailing blank included, stays strictly narrower than R.
        QVERIFY2(fm.horizontalAdvance(t) < r, qPrintable(t));
        if (i + 1 < lines.size() && t.endsWith(QLatin1Char(' '))) {
            // The next line's first word would have reached R on this line.
            const QString next = QString::fromStdU32String(lines[i + 1].text);
            // If the next line has no blank, indexOf gives -1 and left(0) is empty, so the whole
            // next line is taken as the word.
            const QString word = next.left(next.indexOf(QLatin1Char(' ')) + 1);
            QVERIFY2(fm.horizontalAdvance(t + (word.isEmpty() ? next : word)) >= r,
                     qPrintable(t + "|" + next));
        }
    }
    // The over-long word is cut and continued; nothing is lost or doubled.
    QCOMPARE(joined, s.Lines().Strings(0));
    // The last line is the tail of the cut compound word, so it holds no blank.
    QVERIFY(!QString::fromStdU32String(lines.back().text).contains(QLatin1Char(' ')));
}

void TestTextSheet::alignmentInPixels() {
    TTextfolie s;
    Prepare(s, 200, 40);
    s.setLeftDist(10);
    s.Lines().Add(QStringLiteral("Hallo"));
    const int w = QFontMetrics(s.font()).horizontalAdvance(QStringLiteral("Hallo"));

    // The first 18 rows hold the single line; lo may sit a pixel past L = 12 because of the
    // glyph's side bearing.
    auto [lo, hi] = InkColumns(s.grab().toImage(), 0, 18);
    QVERIFY2(lo >= 12 && lo <= 13, qPrintable(QString::number(lo))); // L = LeftDist + 2

    s.setAlignText(TextAlign::Right);
    QCOMPARE(s.Layout().at(0).x, 200 - 10 - 0 - 2 - w);
    std::tie(lo, hi) = InkColumns(s.grab().toImage(), 0, 18);
    // Right-aligned ink must end within 3 px before R = 200 - 10 - 2 = 188.
    QVERIFY2(hi >= 188 - 3 && hi < 188, qPrintable(QString::number(hi)));

    s.setAlignText(TextAlign::Center);
    std::tie(lo, hi) = InkColumns(s.grab().toImage(), 0, 18);
    // Center uses x = (R - w) / 2 with R = 188, allowing up to 2 px of side bearing.
    const int x = (188 - w) / 2; // the left margin does not enter
    QVERIFY2(lo >= x && lo <= x + 2, qPrintable(QString::number(lo)));
}

// Bold text must be measured in the bold font for right alignment and drawn bold: the bold line
// needs over 1.25 times the plain line's ink pixels.
void TestTextSheet::boldIsMeasuredAndDrawnBold() {
    TTextfolie s;
    Prepare(s, 300, 60);
    s.setAlignText(TextAlign::Right);
    s.Lines().AddStrings({QStringLiteral("^ffrtfrt^f"), QStringLiteral("frtfrt")});
    QFont bold = s.font();
    bold.setBold(true);
    const int boldW = QFontMetrics(bold).horizontalAdvance(QStringLiteral("frtfrt"));
    const int plainW = QFontMetrics(s.font()).horizontalAdvance(QStringLiteral("frtfrt"));
    QVERIFY(boldW > plainW);
    const auto lines = s.Layout();
    QCOMPARE(lines.at(0).x, 298 - boldW);
    QCOMPARE(lines.at(1).x, 298 - plainW);

    const QImage img = s.grab().toImage();
    const int lh = s.LineHeight();
    const int boldInk = Count(img, QRect(0, 0, 300, lh), IsInk);
    const int plainInk = Count(img, QRect(0, lh, 300, lh), IsInk);
    QVERIFY2(boldInk > plainInk * 5 / 4,
             qPrintable(QString("%1 vs %2").arg(boldInk).arg(plainInk)));
}

// With line height 20, row band i (20 * i to 20 * i + 19) holds line i. Nothing before the end of
// "normal " may be red, and the red must go on through lines two and three and stop before line
// four.
void TestTextSheet::highlightCarriesAcrossLines() {
    TTextfolie s;
    Prepare(s, 300, 100);
    s.setLineHeight(20);
    s.Lines().AddStrings({QStringLiteral("normal ^crot"), QStringLiteral("immer noch rot"),
                          QStringLiteral("rot^c wieder normal"), QStringLiteral("normal")});
    const QImage img = s.grab().toImage();
    img.save(QStringLiteral("/tmp/vx_sheet_highlight.png"));
    const int normalW = QFontMetrics(s.font()).horizontalAdvance(QStringLiteral("normal "));
    QCOMPARE(Count(img, QRect(0, 0, 2 + normalW - 1, 20), IsRed), 0);
    QVERIFY(Count(img, QRect(2 + normalW, 0, 250, 20), IsRed) > 20);
    QVERIFY(Count(img, QRect(0, 20, 300, 20), IsRed) > 40);
    QVERIFY(Count(img, QRect(0, 40, 300, 20), IsRed) > 10);
    QCOMPARE(Count(img, QRect(0, 60, 300, 20), IsRed), 0);
}

void TestTextSheet::pagesAndAnfang() {
    TTextfolie s;
    Prepare(s, 300, 100);
    s.Lines().AddStrings({QStringLiteral("Seite eins^p"), QStringLiteral("Seite zwei"),
                          QStringLiteral("^pSeite drei")});
    // firstCode and secondCode are 1-based positions of the carets; searching from firstCode, a
    // 0-based index, starts just after the first caret.
    const std::u32string text = s.JoinedText();
    const int firstCode = static_cast<int>(text.find(U"^p")) + 1;
    const int secondCode = static_cast<int>(text.find(U"^p", firstCode)) + 1;

    // Only the first page's line is laid out, because "^p" ends the page.
    QCOMPARE(s.Layout().size(), std::size_t{1});
    s.setSeite(2);
    QCOMPARE(s.Seite(), 2);
    // Choosing a page moves Anfang to the 1-based position right after that page's "^p"; asking
    // for page 5 clamps to the last page, 3.
    QCOMPARE(s.Anfang(), firstCode + 2);
    s.setSeite(5);
    QCOMPARE(s.Seite(), 3);
    QCOMPARE(s.Anfang(), secondCode + 2);
    const auto third = s.Layout();
    QCOMPARE(third.size(), std::size_t{1});
    QCOMPARE(third[0].text, std::u32string(U"Seite drei"));
    s.setSeite(1);
    QCOMPARE(s.Anfang(), 1);

    // Anfang inside or beyond the text, and an empty sheet, draw without trouble.
    s.setAnfang(4);
    // Anfang 4 is 1-based, so layout begins at the fourth character of "Seite eins".
    QCOMPARE(s.Layout().at(0).text, std::u32string(U"te eins"));
    s.setAnfang(10000);
    // Grabbing paints the sheet, so these calls also check that painting a start past the end and
    // painting an empty sheet finish.
    s.grab();
    s.Lines().Clear();
    QVERIFY(s.Layout().empty());
    s.grab();
}

// SurfaceTextWidth uses the default interface font until the sheet has painted once, even though
// setFont already chose Arial; after grab() has painted it, Arial 13 is used.
void TestTextSheet::surfaceFontBeforeAndAfterPaint() {
    TTextfolie s;
    Prepare(s, 200, 50);
    s.Lines().Add(QStringLiteral("Hallo Welt"));
    const QString probe = QStringLiteral("Update jetzt installieren?");
    QCOMPARE(s.SurfaceTextWidth(probe),
             QFontMetrics(DefaultInterfaceFont()).horizontalAdvance(probe));
    s.grab();
    QCOMPARE(s.SurfaceTextWidth(probe), QFontMetrics(Arial13()).horizontalAdvance(probe));
}

// The edits trace a, b, c to a, x, b, c, then to y, x, b, c, and Delete(3) removes "c". setLines
// takes a copy, so changing the given list afterwards leaves the sheet unchanged.
void TestTextSheet::lineListRepaintsAndCopies() {
    TTextfolie s;
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.Lines().AddStrings({"a", "b", "c"});
    QVERIFY(s.updatesEnabled());
    s.Lines().Insert(1, "x");
    s.Lines().Put(0, "y");
    s.Lines().Delete(3);
    QCOMPARE(s.LinesText(), QStringList({"y", "x", "b"}));
    QStringList given{"1", "2"};
    s.setLines(given);
    given[0] = "changed";
    QCOMPARE(s.Lines().Strings(0), QStringLiteral("1"));
}

// With R far below zero each line takes one character or code, which gives 9 lines: ^f, A, b, c,
// ^f, the blank, d, e and f.
void TestTextSheet::narrowSheetEnds() {
    TTextfolie s;
    Prepare(s, 3, 50);
    s.setLeftDist(20);
    s.Lines().Add(QStringLiteral("^fAbc^f def"));
    const auto lines = s.Layout();
    // One character a line; a code goes with its letter: ^f A b c ^f blank d e f.
    QCOMPARE(lines.size(), std::size_t{9});
    // Painting this layout must also finish.
    s.grab();
}

// From the rows, bit 2 draws the right side and bit 4 the bottom, bits 1 and 8 together give top
// and left, and bit 16 has no effect.
void TestTextSheet::framePanelSides_data() {
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expect"); // rows/columns with the border colour: t r b l
    QTest::newRow("bottom only") << 4 << true << 1 << "b";
    QTest::newRow("all sides") << 15 << true << 1 << "trbl";
    QTest::newRow("top and left") << 9 << true << 1 << "tl";
    QTest::newRow("no sides") << 0 << true << 1 << "";
    QTest::newRow("line off") << 15 << false << 1 << "";
    QTest::newRow("high bits ignored") << 16 + 2 << true << 1 << "r";
}

void TestTextSheet::framePanelSides() {
    QFETCH(int, pos);
    QFETCH(bool, line);
    QFETCH(int, width);
    QFETCH(QString, expect);
    TFramePanel p;
    p.resize(60, 20);
    p.setColor(QColor(0, 128, 0));
    p.setBorderColor(Qt::black);
    p.setBorderPos(pos);
    p.setBorderLine(line);
    p.setBorderLineWidth(width);
    const QImage img = p.grab().toImage();
    const QRgb border = qRgb(0, 0, 0), fill = qRgb(0, 128, 0);
    // With a 1 px line, only the outermost row or column of each chosen side has the border
    // colour, and every other pixel has the fill colour.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool onLine =
                (expect.contains('t') && y == 0) || (expect.contains('b') && y == 19) ||
                (expect.contains('l') && x == 0) || (expect.contains('r') && x == 59);
            QVERIFY2(img.pixel(x, y) == (onLine ? border : fill),
                     qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
}

// Default border: grey, line on, width 1, all four sides (15).
void TestTextSheet::framePanelIsAContainer() {
    TFramePanel p;
    QCOMPARE(p.BorderColor(), QColor(128, 128, 128));
    QVERIFY(p.BorderLine());
    QCOMPARE(p.BorderLineWidth(), 1);
    QCOMPARE(p.BorderPos(), 15);
    QCOMPARE(p.BorderWidth(), 1);
    p.resize(100, 40);
    auto* layout = new QVBoxLayout(&p);
    auto* child = new TTextfolie;
    layout->addWidget(child);
    layout->setContentsMargins(0, 0, 0, 0);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QCOMPARE(child->parentWidget(), &p);
    // A child laid out with zero margins is inset by the 1 px border on every side, so the panel's
    // contents exclude its border.
    QCOMPARE(child->geometry(), QRect(1, 1, 98, 38));
}

// Builds a header panel with a bottom border and a coded sheet below it. It saves images in the
// three alignments and checks only that each save succeeds.
void TestTextSheet::screenshots() {
    QWidget page;
    page.resize(420, 200);
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, Qt::white);
    page.setPalette(pal);
    auto* header = new TFramePanel(&page);
    header->setGeometry(0, 0, 420, 40);
    header->setBorderColor(Qt::black);
    header->setBorderPos(4);
    auto* title = new TTextfolie(header);
    title->setGeometry(1, 1, 418, 38);
    title->setFont(Arial13());
    title->setTopDist(10);
    title->setLeftDist(8);
    title->Lines().Add(QStringLiteral("^fEinleitung^f"));
    auto* sheet = new TTextfolie(&page);
    sheet->setGeometry(0, 44, 420, 156);
    sheet->setFont(Arial13());
    sheet->setLineHeight(18);
    sheet->setLeftDist(8);
    sheet->Lines().AddStrings(
        {QStringLiteral("Dieser Assistent prüft, ob ein ^fUpdate^f für Ihr Programm bereitsteht "
                        "und lädt es ^kauf Wunsch^k herunter."),
         QString(), QStringLiteral("^uInstallierte Version:^u ^c4.2.0.17^c"),
         QStringLiteral("Klicken Sie auf ^f\"Weiter\"^f, um fortzufahren.")});
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.grab().save(QStringLiteral("/tmp/vx_text_sheet.png")));
    sheet->setAlignText(TextAlign::Right);
    QVERIFY(page.grab().save(QStringLiteral("/tmp/vx_text_sheet_right.png")));
    sheet->setAlignText(TextAlign::Center);
    QVERIFY(page.grab().save(QStringLiteral("/tmp/vx_text_sheet_center.png")));
}

QTEST_MAIN(TestTextSheet)
#include "test_text_sheet.moc"
