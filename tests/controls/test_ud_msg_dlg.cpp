// The message dialog as a real modal window on the offscreen platform, clicked for real.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QFontMetrics>
#include <QFrame>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <functional>

#include "controls/default_font.h"
#include "controls/text_sheet.h"
#include "controls/ud_message.h"
#include "controls/ud_msg_dlg.h"
#include "tests/controls/when_modal.h"

using namespace vx;

namespace {


// Three lines separated by CR LF, the middle one empty.
const QString kQuestion =
    QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?");

} // namespace

class TestUDMsgDlg : public QObject {
    Q_OBJECT
  private slots:
    // init() runs before each test slot, so queued answers and recorded calls from the seam never
    // reach the next test.
    void init() { UDMessageSeam::reset(); }
    void sizesToTheMessage();
    void widthFromTheDefaultFont();
    void twoButtonsSitCentred();
    void threeAndOneButtons();
    void pictureAndCaptionCentredOnTheButton();
    void kinds_data();
    void kinds();
    void clickReturnsTheButtonsResult_data();
    void clickReturnsTheButtonsResult();
    void closeBoxAndKeyboard();
    void seamAnswersWithoutShowing();
};

void TestUDMsgDlg::sizesToTheMessage() {
    struct Case {
        QString msg;
        int lines, height;
    };
    // The height goes up by 21 per sheet line from 78 with no lines (78, 99, 141), and a trailing
    // CR LF adds no line.
    const Case cases[] = {
        {kQuestion, 3, 141},
        {QString(), 0, 78},
        {QStringLiteral("Eine Zeile"), 1, 99},
        {QStringLiteral("Zeile\r\n"), 1, 99},
    };
    for (const Case& c : cases) {
        TUDMsgDlg dlg;
        dlg.SetKind(3);
        dlg.SetText(c.msg);
        dlg.SetButtons(mbYes | mbNo);
        QCOMPARE(dlg.Textfolie1->Lines().Count(), c.lines);
        QCOMPARE(dlg.OuterSize().height(), c.height);
    }
    TUDMsgDlg dlg;
    dlg.SetText(kQuestion);
    QCOMPARE(dlg.Textfolie1->LinesText(),
             QStringList({"Download war erfolgreich.", "", "Update jetzt installieren?"}));
    // A line too long for 800 pixels is wrapped by the sheet; the height stays.
    const QString longLine = QString("Sehr langer Text ").repeated(30);
    dlg.SetText(longLine);
    // The width is capped at 800 and the line count stays 1, so the height stays at 99 while the
    // sheet wraps the text itself.
    QCOMPARE(dlg.OuterSize(), QSize(800, 99));
    QVERIFY(dlg.Textfolie1->Layout().size() > 1);

    // Shown for real, the outer frame has the asked size.
    int outerHeight = 0;
    // The action is queued before the modal call; clicking Yes ends the loop in UDMessageDlg with
    // mrYes, and the real outer frame must match OuterSize.
    WhenModal([&](TUDMsgDlg* d) {
        outerHeight = d->frameGeometry().height();
        d->grab().save("/tmp/vx_msgdlg_question.png");
        d->YesBtn->click();
    });
    QCOMPARE(UDMessageDlg(kQuestion, 3, mbYes | mbNo), int(mrYes));
    QCOMPARE(outerHeight, 141);
}

void TestUDMsgDlg::widthFromTheDefaultFont() {
    TUDMsgDlg dlg;
    dlg.SetText(kQuestion);
    // Measured before the sheet's first paint: the default interface font, not Arial 13 px.
    const QFontMetrics fm(DefaultInterfaceFont());
    const int widest = std::max(fm.horizontalAdvance("Download war erfolgreich."),
                                fm.horizontalAdvance("Update jetzt installieren?"));
    // The widest line is measured in the default interface font because the sheet has not painted
    // yet, scaled by 1.1 and rounded, and then 57 (the picture panel's width) and 90 are added.
    QCOMPARE(dlg.OuterSize().width(), int(std::lround(widest * 1.1)) + 57 + 90);
}

void TestUDMsgDlg::twoButtonsSitCentred() {
    TUDMsgDlg dlg;
    dlg.SetKind(3);
    dlg.SetText(QStringLiteral("Ja?"));
    dlg.SetButtons(mbYes | mbNo);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.OuterSize().width(), 240);
    // The button bar Panel1 spans the whole dialog.
    QCOMPARE(dlg.Panel1->width(), dlg.width());
    const QRect yes = dlg.YesBtn->geometry(), no = dlg.NoBtn->geometry();
    QCOMPARE(no.left() - (yes.right() + 1), 4);
    // The left gap equals the right gap: yes.left + (no.right + 1) equals the bar width only when
    // the pair is centred.
    QCOMPARE(yes.left() + (no.right() + 1), dlg.Panel1->width()); // centred on the bar
    QCOMPARE(yes.top(), 4);
    QCOMPARE(yes.size(), QSize(113, 25));
    QVERIFY(!dlg.OKBtn->isVisible() && !dlg.CancelBtn->isVisible());
    QVERIFY(dlg.YesBtn->isVisible() && dlg.NoBtn->isVisible());
}

void TestUDMsgDlg::threeAndOneButtons() {
    TUDMsgDlg three;
    three.SetText(QStringLiteral("?"));
    three.SetButtons(mbYes | mbNo | mbCancel);
    QCOMPARE(three.OuterSize().width(), 360);
    const int h = three.width() / 2;
    // The middle button is centred with half its 113 px width rounded down (56); Yes is laid out
    // to its left, 4 px further out, and Cancel is laid out to its right.
    QCOMPARE(three.NoBtn->x(), h - 56);
    QCOMPARE(three.YesBtn->x(), h - 113 - 56 - 4);
    QCOMPARE(three.CancelBtn->x(), h + 56 + 4);

    TUDMsgDlg one;
    one.SetText(QStringLiteral("Fertig."));
    one.SetButtons(mbOK);
    // A lone OK button is centred the same way.
    QCOMPARE(one.OKBtn->x(), one.width() / 2 - 56);
    QCOMPARE(one.OuterSize().width(), one.width());
}

void TestUDMsgDlg::pictureAndCaptionCentredOnTheButton() {
    // What is drawn on the lone OK button (picture and "OK") has its middle at the dialog's.
    TUDMsgDlg dlg;
    dlg.SetKind(2);
    dlg.SetText(QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
    dlg.SetButtons(mbOK);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QImage shot = dlg.grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("vx_msg_ok.png")));
    const QRect button(dlg.OKBtn->mapTo(&dlg, QPoint(0, 0)), dlg.OKBtn->size());
    // The face colour is sampled just inside the button's corner. The scan then skips a 2 px rim
    // and records the span of columns whose pixels differ from it.
    const QRgb face = shot.pixel(button.topLeft() + QPoint(1, 1));
    int left = button.right(), right = button.left();
    for (int y = button.top() + 2; y < button.bottom() - 1; ++y)
        for (int x = button.left() + 2; x < button.right() - 1; ++x)
            if (shot.pixel(x, y) != face) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(left < right, "nothing drawn on the button");
    // A span over 18 px means more than a caption alone was drawn.
    QVERIFY2(right - left > 18, "picture and caption both drawn");
    // The + 1 makes right inclusive, so the span's middle is compared with the dialog's middle,
    // allowing 1.5 px.
    const double inkMiddle = (left + right + 1) / 2.0;
    QVERIFY2(std::abs(inkMiddle - dlg.width() / 2.0) <= 1.5,
             qPrintable(QStringLiteral("ink %1..%2, dialog width %3").arg(left).arg(right).arg(dlg.width())));
}

void TestUDMsgDlg::kinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("picture");
    // Kinds 0 to 3 each have a caption and a picture; 4 and above have none, and above 4 the
    // caption is "UDMsgDlg".
    QTest::newRow("warning") << 0 << "Warnung" << true;
    QTest::newRow("error") << 1 << "Fehler" << true;
    QTest::newRow("information") << 2 << "Information" << true;
    QTest::newRow("confirmation") << 3 << QString::fromUtf8("Bestätigung") << true;
    QTest::newRow("plain") << 4 << "Meldung" << false;
    QTest::newRow("above 4") << 9 << "UDMsgDlg" << false;
}

void TestUDMsgDlg::kinds() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(bool, picture);
    TUDMsgDlg dlg;
    dlg.SetKind(kind);
    dlg.SetText(QStringLiteral("Die Verbindung zum Server ist fehlgeschlagen.\r\n^fBitte^f "
                               "prüfen Sie Ihre ^cProxy-Einstellungen^c."));
    dlg.SetButtons(kind == 3 ? mbYes | mbNo : mbOK);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), caption);
    QCOMPARE(dlg.aktpic->isVisible(), picture);
    // The picture panel keeps its 57 px width even when no picture is shown.
    QCOMPARE(dlg.Panel3->width(), 57);
    if (picture)
        QVERIFY(!dlg.aktpic->icon().isNull());
    QVERIFY(dlg.grab().save(QString("/tmp/vx_msgdlg_kind%1.png").arg(kind)));
}

void TestUDMsgDlg::clickReturnsTheButtonsResult_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("result");
    QTest::newRow("yes") << int(mbYes) << "YesBtn" << int(mrYes);
    QTest::newRow("no") << int(mbNo) << "NoBtn" << int(mrNo);
    QTest::newRow("ok") << int(mbOK) << "OKBtn" << int(mrOk);
    QTest::newRow("cancel") << int(mbCancel) << "CancelBtn" << int(mrCancel);
    QTest::newRow("no of yes/no/cancel") << int(mbYes | mbNo | mbCancel) << "NoBtn" << int(mrNo);
    QTest::newRow("cancel of ok/cancel") << int(mbOK | mbCancel) << "CancelBtn" << int(mrCancel);
}

void TestUDMsgDlg::clickReturnsTheButtonsResult() {
    QFETCH(int, buttons);
    QFETCH(QString, click);
    QFETCH(int, result);
    WhenModal([click](TUDMsgDlg* d) {
        // The button is looked up by its object name, and it must be visible to count.
        auto* b = d->findChild<QToolButton*>(click);
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    });
    QCOMPARE(UDMessageDlg(QStringLiteral("Frage?"), 3, static_cast<std::uint16_t>(buttons)),
             result);
}

void TestUDMsgDlg::closeBoxAndKeyboard() {
    // Closing by the window's close box answers mrCancel even when no Cancel button is shown.
    WhenModal([](TUDMsgDlg* d) { d->close(); });
    QCOMPARE(UDMessageDlg(std::string("Schließen?"), 3, mbYes | mbNo), int(mrCancel));

    // A button's letter, with or without Alt, clicks that button.
    WhenModal([](TUDMsgDlg* d) { QTest::keyClick(d, Qt::Key_N); });
    QCOMPARE(UDMessageDlg(QStringLiteral("Taste?"), 3, mbYes | mbNo), int(mrNo));

    WhenModal([](TUDMsgDlg* d) { QTest::keyClick(d, Qt::Key_J, Qt::AltModifier); });
    QCOMPARE(UDMessageDlg(QStringLiteral("Alt?"), 3, mbYes | mbNo), int(mrYes));

    // A letter of a hidden button does nothing.
    WhenModal([](TUDMsgDlg* d) {
        // A is the letter of no shown button here, so the dialog must still be open before O
        // clicks OK.
        QTest::keyClick(d, Qt::Key_A);
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_O);
    });
    QCOMPARE(UDMessageDlg(QStringLiteral("Nur OK"), 2, mbOK), int(mrOk));
}

void TestUDMsgDlg::seamAnswersWithoutShowing() {
    // Answers are queued and used in order, and none of these calls shows a dialog.
    UDMessageSeam::setNextAnswer(mrNo);
    UDMessageSeam::setNextAnswer(mrOk);
    QCOMPARE(UDMessageDlg(kQuestion, 3, mbYes | mbNo), int(mrNo));
    QCOMPARE(UDMessageDlg(std::string("Gespeichert."), 2, mbOK), int(mrOk));
    QCOMPARE(UDMessageSeam::pendingAnswers(), 0);
    // Each call is recorded with its message, kind and buttons; mbYes | mbNo is 3.
    const auto& calls = UDMessageSeam::calls();
    QCOMPARE(calls.size(), std::size_t{2});
    QCOMPARE(calls[0].msg, kQuestion);
    QCOMPARE(calls[0].kind, 3);
    QCOMPARE(calls[0].buttons, std::uint16_t(3));
    QCOMPARE(calls[1].msg, QStringLiteral("Gespeichert."));
    QCOMPARE(calls[1].kind, 2);
    // Afterwards no message dialog may be the active modal widget.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            !qobject_cast<TUDMsgDlg*>(QApplication::activeModalWidget()));
}

QTEST_MAIN(TestUDMsgDlg)
#include "test_ud_msg_dlg.moc"
