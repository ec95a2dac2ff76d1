// The wizard as a screen-reader user and a keyboard user meet it: its accessibility tree
// through Qt's accessibility API on every page and in the three message dialogs of the
// download step, and walks driven by key events alone, against the real stand-in server.
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "controls/ud_msg_dlg.h"
#include "platform/admin.h"
#include "server_fixture.h"
#include "tests/app/wizard_fixture.h"
#include "tests/controls/when_modal.h"
#include "transfer/updownload_form.h"

using namespace vx;

namespace {

// One shown node of an accessibility tree.
struct Node {
    QAccessible::Role role;
    QString name, value, description, object;
    bool focusable;
};

std::vector<Node> ShownTree(QObject* root) {
    std::vector<Node> nodes;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
        for (int c = 0; c < i->childCount(); ++c) {
            QAccessibleInterface* child = i->child(c);
            if (!child || child->state().invisible)
                continue;
            QString value = child->text(QAccessible::Value);
            if (QAccessibleValueInterface* v = child->valueInterface())
                value = v->currentValue().toString();
            else if (QAccessibleTextInterface* t = child->textInterface(); t && value.isEmpty())
                value = t->text(0, t->characterCount());
            nodes.push_back({child->role(), child->text(QAccessible::Name), value,
                             child->text(QAccessible::Description),
                             child->object() ? child->object()->objectName() : QString(),
                             bool(child->state().focusable)});
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return nodes;
}

// The first node with that name (and role, if given); a label and the field it names share it.
const Node* ByName(const std::vector<Node>& tree, const QString& name,
                   QAccessible::Role role = QAccessible::NoRole) {
    for (const Node& n : tree)
        if (n.name == name && (role == QAccessible::NoRole || n.role == role))
            return &n;
    return nullptr;
}

// Controls that the keyboard reaches but that say nothing about themselves. (A label whose
// text can be selected by mouse takes the focus on a click only, and reads as its text.)
QStringList UnnamedFocusable(const std::vector<Node>& tree) {
    QStringList out;
    for (const Node& n : tree)
        if (n.focusable && n.name.trimmed().isEmpty() && n.role != QAccessible::StaticText)
            out << n.object;
    return out;
}

QStringList Names(const std::vector<Node>& tree, QAccessible::Role role) {
    QStringList out;
    for (const Node& n : tree)
        if (n.role == role)
            out << n.name;
    return out;
}

// What a reader gets from a message dialog when it opens.
struct DialogHeard {
    QString title, description;
    QStringList buttons, unnamedFocusable;
    QString focused;
};

// Runs `act` once a message dialog is shown modally, after noting what a reader gets from it.
void WhenAsked(DialogHeard& heard, std::function<void(TUDMsgDlg*)> act) {
    WhenModal([&heard, act](TUDMsgDlg* dlg) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(dlg);
        heard.title = face->text(QAccessible::Name);
        heard.description = face->text(QAccessible::Description);
        const std::vector<Node> tree = ShownTree(dlg);
        heard.buttons = Names(tree, QAccessible::Button);
        heard.unnamedFocusable = UnnamedFocusable(tree);
        heard.focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        act(dlg);
    });
}

// A key as the keyboard sends it: to the widget with the focus.
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        qWarning("nothing has the keyboard");
        target = QApplication::activeModalWidget(); // so that a failing walk still ends
    }
    if (!target)
        return;
    QTest::keyClick(target, key, mods);
}

// A key to a window that may not have become active yet (a busy machine, a platform without a
// window manager): to the control that has the focus within that window, as the keyboard will
// send it once the window is active.
void KeyTo(QWidget* window, Qt::Key key) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key);
}

QByteArray RecordArgsBytes() {
    QFile f(QStringLiteral(VX_RECORD_ARGS));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kQuestion = QStringLiteral("Download war erfolgreich.\n\nUpdate jetzt installieren?");

} // namespace

class WizardAccessTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void treeOnEveryPage();
    void otherDialogsOfTheDownloadStep_data();
    void otherDialogsOfTheDownloadStep();
    void keyboardWalkToTheInstall();
    void escapeStopsTheDownload();

  private:
    // The primary channel offers setup.exe (the record-args program) as 4.6.0.3.
    void OfferSetup(const QByteArray& body);
    TWizUpdate& OpenActive(const QString& version);

    WizardFixture fx;
    std::unique_ptr<test::TestUpdateServer> server;
};

void WizardAccessTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
}

void WizardAccessTest::cleanup() {
    fx.EndStepTest();
    server.reset();
}

void WizardAccessTest::OfferSetup(const QByteArray& body) {
    server->Put("primary", "files/setup.exe", body.toStdString());
    server->Put("primary", "update.txt", "setup.exe;" + std::to_string(body.size()) + ";\r\n");
    server->Put("primary", "info.txt", "u:x;y;z;4.6.0.3\r\nNeu: Grün für Jürgen\r\n");
    server->Put("alternative", "info.txt", "u:x;y;z;4.49.0.1\r\nNeu im anderen Kanal\r\n");
}

TWizUpdate& WizardAccessTest::OpenActive(const QString& version) {
    fx.WriteHostProgram(version);
    TWizUpdate& w = fx.Open(QString());
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("wizard window not active");
    return w;
}

void WizardAccessTest::treeOnEveryPage() {
    OfferSetup(RecordArgsBytes());
    TWizUpdate& w = OpenActive(QStringLiteral("4.5.0.12"));

    // The wizard itself is a window named by its title, not an unnamed client area.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Assistent für Updatesuche"));

    // Page 0: the instruction, the installed version by its label, the four buttons.
    std::vector<Node> tree = ShownTree(&w);
    QVERIFY(ByName(tree, QStringLiteral("Dieser Assistent sucht nach Updates für Ihr Vextorin.")));
    QCOMPARE(ByName(tree, QStringLiteral("Dieser Assistent sucht nach Updates für Ihr Vextorin."))->role,
             QAccessible::StaticText);
    const Node* installed = ByName(tree, QStringLiteral("Aktuelle Version: "), QAccessible::EditableText);
    QVERIFY(installed && installed->role == QAccessible::EditableText);
    QCOMPARE(installed->value, QStringLiteral("4.5.0.12"));
    QCOMPARE(Names(tree, QAccessible::Button),
             (QStringList{"Abbrechen", "Zurück", "Weiter", "Fertig"}));
    QCOMPARE(UnnamedFocusable(tree), QStringList());
    for (const char* b : {"cancelbtn", "backbtn", "nextBtn", "fertigbtn"}) // a shortcut letter each
        QVERIFY2(fx.Button(b)->text().startsWith(QLatin1Char('&')), b);

    // Page 1: what the server offers, each field named; the status line is read, never tabbed to.
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), fx.Edit("aktver2ed")); // the page's first control
    tree = ShownTree(&w);
    QVERIFY(ByName(tree, QStringLiteral("Auf dem Server wurden folgende Update-Informationen gefunden:")));
    QCOMPARE(ByName(tree, QStringLiteral("Installierte Version: "), QAccessible::EditableText)->value, QStringLiteral("4.5.0.12"));
    QCOMPARE(ByName(tree, QStringLiteral("Update-Version"))->value, QStringLiteral("4.6.0.3"));
    QCOMPARE(ByName(tree, QStringLiteral("Update-Informationen"), QAccessible::EditableText)->value, QStringLiteral("Neu: Grün für Jürgen"));
    const Node* status = ByName(tree, QStringLiteral("Status"));
    QVERIFY(status);
    QCOMPARE(status->value, QStringLiteral("OK"));
    QCOMPARE(UnnamedFocusable(tree), QStringList());
    // A click may put the focus there (to copy a failure's text); Tab never does.
    for (int i = 0; i < 12; ++i) {
        Key(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != fx.Edit("Statusline"));
    }
    fx.Edit("aktver2ed")->setFocus();

    // Page 2: the progress complete under the install question, which is heard in full and
    // answered through the button's press action.
    DialogHeard heard;
    std::vector<Node> downloadPage;
    bool answeredAtOnce = false;
    WhenAsked(heard, [&](TUDMsgDlg* d) {
        downloadPage = ShownTree(&w);
        QAccessibleActionInterface* press = QAccessible::queryAccessibleInterface(d->YesBtn)->actionInterface();
        press->doAction(QAccessibleActionInterface::pressAction());
        answeredAtOnce = d->isVisible(); // the action returned before the step went on
    });
    fx.Click("nextBtn");
    QCOMPARE(heard.title, QStringLiteral("Bestätigung"));
    QCOMPARE(heard.description, kQuestion);
    QCOMPARE(heard.buttons, (QStringList{"Ja", "Nein"}));
    QCOMPARE(heard.unnamedFocusable, QStringList());
    QVERIFY(answeredAtOnce);
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QCOMPARE(fx.CallerRuns().first().first(), QStringLiteral("setup.exe"));
    const Node* bar = ByName(downloadPage, QStringLiteral("Fortschritt"), QAccessible::ProgressBar);
    QVERIFY(bar);
    QCOMPARE(bar->value, QStringLiteral("100"));
    bool labelRead = false; // "Übertragen: x von x"
    for (const Node& n : downloadPage) {
        const QStringList parts = n.name.mid(11).simplified().split(QStringLiteral(" von "));
        labelRead |= n.role == QAccessible::StaticText && n.name.startsWith(QStringLiteral("Übertragen:")) &&
                     parts.size() == 2 && parts[0] == parts[1];
    }
    QVERIFY(labelRead);
    QCOMPARE(UnnamedFocusable(downloadPage), QStringList());

    // The alternative channel's information page, and the pages the walks never show: no
    // control there takes the focus without a name.
    TWizUpdate& alt = OpenActive(QStringLiteral("4.49.0.0"));
    fx.Click("nextBtn");
    QCOMPARE(alt.PageIndex(), 4);
    tree = ShownTree(&alt);
    QCOMPARE(ByName(tree, QStringLiteral("Update-Version"))->value, QStringLiteral("4.49.0.1"));
    QCOMPARE(ByName(tree, QStringLiteral("Installierte Version: "), QAccessible::EditableText)->value, QStringLiteral("4.49.0.0"));
    QCOMPARE(UnnamedFocusable(tree), QStringList());
    auto* pages = fx.Find<QStackedWidget>("Notebook1");
    for (int page : {3, 5, 6, 7}) {
        pages->setCurrentIndex(page);
        QCOMPARE(UnnamedFocusable(ShownTree(&alt)), QStringList());
    }
}

void WizardAccessTest::otherDialogsOfTheDownloadStep_data() {
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("no administrator") << false << 0 << "Warnung"
                                      << "Kein Admin angemeldet!\n\nUpdatedatei sichern?"
                                      << QStringList{"Ja", "Nein"};
    QTest::newRow("download failed") << true << 1000 << "Information"
                                     << "Der Download vom Server war nicht erfolgreich!"
                                     << QStringList{"OK"};
}

void WizardAccessTest::otherDialogsOfTheDownloadStep() {
    QFETCH(bool, administrator);
    QFETCH(int, cutAfter);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, buttons);
    platform::SetAdministratorOverride(administrator);
    OfferSetup(QByteArray(100000, 'x'));
    TWizUpdate& w = OpenActive(QStringLiteral("4.5.0.12"));
    fx.Click("nextBtn");
    updserver::Faults faults; // the connection drops in the middle of the file
    faults.truncateAfter = cutAfter;
    if (cutAfter)
        server->SetFaults(faults);
    DialogHeard heard;
    WhenAsked(heard, [](TUDMsgDlg* d) { KeyTo(d, Qt::Key_Escape); }); // the cancel answer: no saving
    fx.Click("nextBtn");
    server->SetFaults({});
    QCOMPARE(heard.title, title);
    QCOMPARE(heard.description, description);
    QCOMPARE(heard.buttons, buttons);
    QCOMPARE(heard.unnamedFocusable, QStringList());
    QVERIFY(TSaveDialog::Requests().isEmpty());
    QCOMPARE(w.FertigTag(), 1);
}

void WizardAccessTest::keyboardWalkToTheInstall() {
    OfferSetup(RecordArgsBytes());
    TWizUpdate& w = OpenActive(QStringLiteral("4.5.0.12"));
    Key(Qt::Key_W, Qt::AltModifier); // the shortcut letter of Weiter
    QTRY_COMPARE(w.PageIndex(), 1);
    QTRY_COMPARE(fx.Edit("updatefreied")->text(), QStringLiteral("4.6.0.3"));
    QCOMPARE(QApplication::focusWidget(), fx.Edit("aktver2ed"));
    DialogHeard heard;
    WhenAsked(heard, [](TUDMsgDlg*) { Key(Qt::Key_Return); });
    Key(Qt::Key_Return); // Weiter, the page's default
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QCOMPARE(heard.description, kQuestion);
    QCOMPARE(heard.focused, QStringLiteral("YesBtn")); // Return answered "Ja"
    QCOMPARE(fx.CallerRuns().first(), (QStringList{"setup.exe", "/silent"}));
    QCOMPARE(fx.EndProcessCalls(), 1);
}

void WizardAccessTest::escapeStopsTheDownload() {
    OfferSetup(QByteArray(100000, 'x'));
    TWizUpdate& w = OpenActive(QStringLiteral("4.5.0.12"));
    Key(Qt::Key_Return);
    QTRY_COMPARE(fx.Edit("updatefreied")->text(), QStringLiteral("4.6.0.3"));
    updserver::Faults slow; // about five seconds for the whole body
    slow.dripChunk = 2000;
    slow.dripDelayMs = 100;
    server->SetFaults(slow);
    QWidget* focusDuring = nullptr;
    bool transferKeepsOut = false;
    // Once the body is arriving (whatever the machine's load), Escape stops it.
    auto* arriving = new QTimer(this);
    arriving->setInterval(20);
    connect(arriving, &QTimer::timeout, this, [&, arriving] {
        TUpDownLoadForm* form = fx.transfer.get();
        if (!form || !form->SpeedButton1->isVisible() || form->progressPnl->parentWidget() == form ||
            form->HTTP.BytesSoFar() == 0)
            return;
        arriving->stop();
        arriving->deleteLater();
        // The transfer window asks not to be activated. The offscreen platform activates every
        // window it shows all the same; a window manager (and Windows) honours the request,
        // which the end-to-end walk in a real X session checks.
        TUpDownLoadForm* t = fx.transfer.get();
        transferKeepsOut = t->testAttribute(Qt::WA_ShowWithoutActivating) &&
                           (t->windowFlags() & Qt::WindowDoesNotAcceptFocus);
        if (QApplication::activeWindow() == t) {
            w.activateWindow();
            if (!QTest::qWaitForWindowActive(&w))
                qWarning("the wizard did not become active again");
        }
        focusDuring = QApplication::focusWidget();
        Key(Qt::Key_Escape);
    });
    arriving->start();
    DialogHeard heard;
    WhenAsked(heard, [](TUDMsgDlg* d) { KeyTo(d, Qt::Key_Escape); });
    QElapsedTimer clock;
    clock.start();
    Key(Qt::Key_Return);
    QTRY_COMPARE(w.FertigTag(), 1);
    server->SetFaults({});
    QVERIFY(clock.elapsed() < 4000);
    QCOMPARE(focusDuring, static_cast<QWidget*>(fx.transfer->SpeedButton1)); // the panel's Abbrechen
    QVERIFY(transferKeepsOut);
    QCOMPARE(heard.description, QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
    QVERIFY(fx.CallerRuns().isEmpty());
}

QTEST_MAIN(WizardAccessTest)
#include "test_wizard_access.moc"
