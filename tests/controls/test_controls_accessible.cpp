// The self-painted controls as accessibility tools meet them, through Qt's accessibility API:
// the text sheet, the message dialog (description, symbol, buttons) and its keys. The offscreen
// platform has no accessibility backend, and Qt drops change and alert events before any
// handler sees them there: what is read after a change is checked instead.
#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "controls/msg_layout.h"
#include "controls/text_sheet.h"
#include "controls/ud_message.h"
#include "controls/ud_msg_dlg.h"
#include "tests/controls/when_modal.h"

using namespace vx;

namespace {



// Shorthand for the interface Qt's accessibility layer gives an object, or null when it has none.
QAccessibleInterface* Face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

} // namespace

class TestControlsAccessible : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test function, so every test starts from a reset UDMessageSeam.
    void init() { UDMessageSeam::reset(); }
    void textSheetReadsAsStaticText();
    void messageDialogTellsItsMessage_data();
    void messageDialogTellsItsMessage();
    void escapeGivesTheCancelAnswer_data();
    void escapeGivesTheCancelAnswer();
    void returnPressesTheFocusedButton();
    void pressActionAnswersBeforeTheDialogCloses();
};

void TestControlsAccessible::textSheetReadsAsStaticText() {
    TTextfolie sheet;
    // The ^f and ^k marks are expected to vanish from what is read, and ^p to start a second page,
    // so at first only the first two lines are read.
    sheet.setLines({QStringLiteral("^fGrün^f ist die Farbe,"), QStringLiteral("^kJürgen^k."),
                    QStringLiteral("^pZweite Seite")});
    QAccessibleInterface* face = Face(&sheet);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::StaticText);
    QVERIFY(!face->state().focusable);
    const QString shown = QStringLiteral("Grün ist die Farbe,\nJürgen.");
    QCOMPARE(face->text(QAccessible::Name), shown);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(shown.size()));
    QCOMPARE(text->text(0, text->characterCount()), shown);
    // Offsets are character positions with an exclusive end, so 5 to 8 covers "ist" in "Grün ist".
    QCOMPARE(text->text(5, 8), QStringLiteral("ist"));

    // A change of the lines, and turning to the next page, are read anew.
    sheet.Lines().Put(0, QStringLiteral("Neu"));
    // The name is read again straight after the change, with no event involved, so the new text
    // must come from the sheet itself.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Neu\nJürgen."));
    sheet.setSeite(2);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Zweite Seite"));
}

// The kind column selects the title: 3 gives Bestätigung, 0 Warnung, 2 Information and 1 Fehler.
// The description turns CR LF into LF and has its markup removed.
void TestControlsAccessible::messageDialogTellsItsMessage_data() {
    QTest::addColumn<QString>("msg");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("buttonNames");
    QTest::newRow("install question")
        << "Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?" << 3 << int(mbYes | mbNo)
        << QString::fromUtf8("Bestätigung") << "Download war erfolgreich.\n\nUpdate jetzt installieren?"
        << QStringList{"Ja", "Nein"};
    QTest::newRow("no administrator") << "Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?" << 0
                                      << int(mbYes | mbNo) << "Warnung"
                                      << "Kein Admin angemeldet!\n\nUpdatedatei sichern?" 
                                      << QStringList{"Ja", "Nein"};
    QTest::newRow("download failed") << "Der Download vom Server war nicht erfolgreich!" << 2
                                     << int(mbOK) << "Information"
                                     << "Der Download vom Server war nicht erfolgreich!" 
                                      << QStringList{"OK"};
    QTest::newRow("error") << "^fFehler^f beim Entpacken" << 1 << int(mbOK) << "Fehler"
                           << "Fehler beim Entpacken" << QStringList{"OK"};
}

void TestControlsAccessible::messageDialogTellsItsMessage() {
    QFETCH(QString, msg);
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, buttonNames);
    QString name, desc, symbolName;
    QAccessible::Role symbolRole = QAccessible::NoRole;
    bool symbolActs = true;
    QStringList pressable, unnamedFocusable;
    bool sheetRead = false;
    // The callback runs while the dialog is modal. Results are only stored there and compared
    // after UDMessageDlg returns, because a failing check inside the callback would not end the
    // test function.
    WhenModal([&](TUDMsgDlg* d) {
        QAccessibleInterface* face = Face(d);
        name = face->text(QAccessible::Name);
        desc = face->text(QAccessible::Description);
        QAccessibleInterface* symbol = Face(d->aktpic);
        symbolRole = symbol->role();
        symbolName = symbol->text(QAccessible::Name);
        symbolActs = symbol->actionInterface() && !symbol->actionInterface()->actionNames().isEmpty();
        sheetRead = Face(d->Textfolie1)->text(QAccessible::Name) == description;
        // What a reader can reach: every shown control below the dialog.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
            for (int c = 0; c < i->childCount(); ++c) {
                QAccessibleInterface* child = i->child(c);
                // Invisible children are not reachable for a reader, so they are skipped.
                if (!child || child->state().invisible)
                    continue;
                const QString n = child->text(QAccessible::Name);
                if (child->role() == QAccessible::Button)
                    pressable << n;
                // A focusable control without a name would be unreadable; its objectName is kept
                // to identify it in a failure.
                if (child->state().focusable && n.isEmpty())
                    unnamedFocusable << child->object()->objectName();
                walk(child);
            }
        };
        walk(face);
        // Escape closes the dialog so that UDMessageDlg returns.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    UDMessageDlg(msg, kind, static_cast<std::uint16_t>(buttons));
    QCOMPARE(name, title);
    QCOMPARE(desc, description);
    QVERIFY(sheetRead);
    QCOMPARE(symbolRole, QAccessible::Graphic);
    QCOMPARE(symbolName, title);
    QVERIFY(!symbolActs);
    // The lists are compared in order, so the buttons must also be met in the expected order.
    QCOMPARE(pressable, buttonNames); // the symbol is no button
    QCOMPARE(unnamedFocusable, QStringList());
}

// The rows expect Escape to answer Cancel when the set has it, otherwise No. A lone OK or Yes
// button gives its own answer.
void TestControlsAccessible::escapeGivesTheCancelAnswer_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("answer");
    QTest::newRow("Ja/Nein") << int(mbYes | mbNo) << int(mrNo);
    QTest::newRow("OK") << int(mbOK) << int(mrOk);
    QTest::newRow("OK/Abbruch") << int(mbOK | mbCancel) << int(mrCancel);
    QTest::newRow("Ja/Nein/Abbruch") << int(mbYes | mbNo | mbCancel) << int(mrCancel);
    QTest::newRow("Ja alone") << int(mbYes) << int(mrYes);
}

void TestControlsAccessible::escapeGivesTheCancelAnswer() {
    QFETCH(int, buttons);
    QFETCH(int, answer);
    WhenModal([](TUDMsgDlg* d) { QTest::keyClick(Keyboard(d), Qt::Key_Escape); });
    QCOMPARE(UDMessageDlg(QStringLiteral("Taste?"), 3, static_cast<std::uint16_t>(buttons)), answer);
}

void TestControlsAccessible::returnPressesTheFocusedButton() {
    // The first button has the focus when the dialog opens; Tab moves it, Return presses.
    QString first;
    WhenModal([&](TUDMsgDlg* d) {
        // Records which button has the focus first; Tab then moves to the No button and Return
        // presses it, which gives mrNo.
        first = Keyboard(d)->objectName();
        QTest::keyClick(Keyboard(d), Qt::Key_Tab);
        QTest::keyClick(Keyboard(d), Qt::Key_Return);
    });
    QCOMPARE(UDMessageDlg(QStringLiteral("Frage?"), 3, mbYes | mbNo), int(mrNo));
    QCOMPARE(first, QStringLiteral("YesBtn"));
    // Without Tab, Return presses the first button, Yes.
    WhenModal([](TUDMsgDlg* d) { QTest::keyClick(Keyboard(d), Qt::Key_Return); });
    QCOMPARE(UDMessageDlg(QStringLiteral("Frage?"), 3, mbYes | mbNo), int(mrYes));
}

// doAction must return while the dialog is still shown. shownAfterPress proves the answer is
// handed over later, and the dialog still ends with mrNo.
void TestControlsAccessible::pressActionAnswersBeforeTheDialogCloses() {
    // A screen reader's press returns at once; the dialog's answer follows.
    bool shownAfterPress = false;
    WhenModal([&](TUDMsgDlg* d) {
        QAccessibleActionInterface* act = Face(d->NoBtn)->actionInterface();
        QVERIFY(act);
        act->doAction(QAccessibleActionInterface::pressAction());
        shownAfterPress = d->isVisible();
    });
    QCOMPARE(UDMessageDlg(QStringLiteral("Frage?"), 3, mbYes | mbNo), int(mrNo));
    QVERIFY(shownAfterPress);
}

QTEST_MAIN(TestControlsAccessible)
#include "test_controls_accessible.moc"
