// When something goes wrong the page says what: a table of failures against the stand-in
// server (each row: the cause line on the visible page), the stall notice with a counter that
// matches the bytes on disk, trying again after a cancel, and what a save tells.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/save_dialog.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "server_fixture.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"
#include "tests/zip/archive_builder.h"
#include "transfer/updownload_form.h"

using namespace vx;

namespace {

// Every failure row in causeOnThePage expects this sentence on the visible page.
const QString kRetry = QStringLiteral("Weiter versucht den Download erneut.");

// The first number of "Übertragen:     30.000 von    100.000".
qint64 CounterShown(const QLabel* label) {
    // The group separator is the locale's: only the digits count.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9][^ ]*) von")).match(label->text());
    // A label without a match gives -1; the digits alone are kept, so "30.000" gives 30000.
    return m.hasMatch() ? m.captured(1).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toLongLong() : -1;
}

} // namespace

// Qt Test runs init before each test function and cleanup after it, and each data row is a
// separate run.
class FailureCausesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void informationPageNamesTheCause_data();
    void informationPageNamesTheCause();
    void causeOnThePage_data();
    void causeOnThePage();
    void stallIsNamedAndTheCounterMatchesTheDisk();
    void tryAgainAfterCancel();
    void saveTellsWhatHappened_data();
    void saveTellsWhatHappened();

  private:
    // Offers `name` with `body` (announced as `announced` bytes, default its size) and opens the
    // information page, waiting until it shows the offer.
    TWizUpdate& ToInformationPage(const QString& name, const QByteArray& body, qint64 announced = -1);
    // Clicks `button` after the first bytes of the download arrived.
    void ClickWhenArriving(QAbstractButton* button);
    // A 64 KiB tmpfs at `at`; the test is skipped unless it runs as root.
    void MountSmallTmpfs(const QString& at);
    QString DownloadFolder() const { return fx.Path(QStringLiteral("tmp/vextorin")); }

    WizardFixture fx;
    // Created anew for every test in init and destroyed in cleanup.
    std::unique_ptr<test::TestUpdateServer> server;
    // Mount points that cleanup detaches.
    QStringList mounts_;
};

void FailureCausesTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    // The fixture's step test is pointed at the new server's host.
    fx.BeginStepTest(server->Host());
}

void FailureCausesTest::cleanup() {
    for (const QString& at : mounts_)
        ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    mounts_.clear();
    fx.EndStepTest();
    server.reset();
}

void FailureCausesTest::MountSmallTmpfs(const QString& at) {
    QDir().mkpath(at);
    // mkpath has already run, so the folder stays even when the test is skipped.
    if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("needs root to mount a small tmpfs");
    mounts_ << at;
}

TWizUpdate& FailureCausesTest::ToInformationPage(const QString& name, const QByteArray& body, qint64 announced) {
    server->Put("primary", ("files/" + name).toStdString(), body.toStdString());
    // The listing line is "name;size;", with the announced size standing in for the body's size
    // when one is given.
    server->Put("primary", "update.txt",
                (name + ";" + QString::number(announced < 0 ? body.size() : announced) + ";\r\n").toStdString());
    server->Put("primary", "info.txt", "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.WriteHostProgram(QStringLiteral("4.5.0.12"));
    TWizUpdate& w = fx.Open(QString());
    fx.Click("nextBtn");
    // The lambda exists because QTRY_COMPARE returns from its enclosing function on failure, and
    // this one returns a reference.
    [&] { QTRY_COMPARE(fx.Edit("updatefreied")->text(), QStringLiteral("4.6.0.3")); }();
    return w;
}

// Polls every 20 ms until the transfer form exists and has counted bytes, then stops, schedules
// the timer's deletion and clicks once.
void FailureCausesTest::ClickWhenArriving(QAbstractButton* button) {
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, button] {
        if (!fx.transfer || fx.transfer->HTTP.BytesSoFar() == 0)
            return;
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    timer->start();
}

void FailureCausesTest::informationPageNamesTheCause_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("cause");
    // Port 1 on the loopback address refuses the connection, and a name under .invalid never
    // resolves.
    QTest::newRow("connection refused")
        << QByteArray("http://127.0.0.1:1") << "Der Server 127.0.0.1 ist nicht erreichbar: die Verbindung wurde abgewiesen.";
    QTest::newRow("name not found") << QByteArray("http://vx-nirgends.invalid")
                                    << "Der Server vx-nirgends.invalid ist nicht erreichbar: der Name wurde nicht gefunden.";
}

void FailureCausesTest::informationPageNamesTheCause() {
    QFETCH(QByteArray, host);
    QFETCH(QString, cause);
    // Set before the wizard opens, so the information page contacts this host.
    qputenv("VEXTUPDATE_PRIMARY_HOST", host);
    fx.WriteHostProgram(QStringLiteral("4.5.0.12"));
    fx.Open(QString());
    fx.Click("nextBtn");
    // The specified words, then the cause, on the status line of the visible page.
    QVERIFY2(VisibleTexts(fx.wizard.get()).contains(QStringLiteral("Fehler beim Verbindungsversuch! ") + cause),
             qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
    // The line is longer than the field: its start is what shows, not its last words.
    QLineEdit* status = fx.Edit("Statusline");
    // Only a text wider than the field makes the cursor check meaningful: a cursor at 0 means the
    // start is what shows.
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) > status->width());
    QCOMPARE(status->cursorPosition(), 0);
}

void FailureCausesTest::causeOnThePage_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("file not found") << "404" << "Der Server 127.0.0.1 antwortete mit HTTP 404 (nicht gefunden).";
    QTest::newRow("server error") << "500" << "Der Server 127.0.0.1 antwortete mit HTTP 500 (interner Fehler des Servers).";
    QTest::newRow("server gone") << "gone"
                                 << "Der Server 127.0.0.1 ist nicht erreichbar: die Verbindung wurde abgewiesen.";
    // truncateAfter of 1000 against a 100,000-byte body.
    QTest::newRow("connection cut") << "cut" << "Die Verbindung brach nach 1.000 von 100.000 Bytes ab.";
    // 120,000 bytes are announced for a 100,000-byte body.
    QTest::newRow("wrong size") << "size" << "Die Größe stimmt nicht: erwartet 120.000 Bytes, erhalten 100.000 Bytes.";
    QTest::newRow("server's refusal text")
        << "text"
        << "Die Größe stimmt nicht: erwartet 100.000 Bytes, erhalten 21 Bytes. Antwort des Servers: „Datei nicht gefunden!“";
    // Only the start is expected, because the byte count depends on when the click lands.
    QTest::newRow("cancelled by the user") << "cancel" << "Vom Benutzer abgebrochen (nach ";
    QTest::newRow("size is no number")
        << "badsize" << "Die Antwort des Servers nennt keine gültige Dateigröße („zwölf“).";
    QTest::newRow("disk full") << "full" << "Die Datei kann nicht geschrieben werden: kein Platz mehr auf dem Datenträger.";
}

void FailureCausesTest::causeOnThePage() {
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    if (fault == QStringLiteral("full"))
        MountSmallTmpfs(fx.Path(QStringLiteral("tmp")));
    const QByteArray body(100000, 'x');
    if (fault == QStringLiteral("badsize")) {
        ToInformationPage(QStringLiteral("setup.exe"), body);
        // The information page read a valid listing first; the replaced listing is what the
        // download step then meets.
        server->Put("primary", "update.txt", "setup.exe;zwölf;\r\n");
    }
    // For badsize the wizard is already open and is reused; otherwise announced is 120,000 for
    // size, 100,000 for text, and -1 (the body's size) for every other row.
    TWizUpdate& w = fault == QStringLiteral("badsize") ? *fx.wizard : ToInformationPage(QStringLiteral("setup.exe"),
                                      fault == QStringLiteral("text") ? QByteArray("Datei nicht gefunden!") : body,
                                      fault == QStringLiteral("size") ? 120000 : (fault == QStringLiteral("text") ? 100000 : -1));
    updserver::Faults faults;
    if (fault == QStringLiteral("404") || fault == QStringLiteral("500"))
        faults.status = fault.toInt();
    else if (fault == QStringLiteral("cut"))
        faults.truncateAfter = 1000;
    else if (fault == QStringLiteral("cancel")) {
        faults.dripChunk = 2000;
        faults.dripDelayMs = 100;
        // fx.transfer is dereferenced here, so the transfer form must already exist on the
        // information page.
        ClickWhenArriving(fx.transfer->SpeedButton1);
    } else if (fault == QStringLiteral("gone"))
        server.reset();
    if (server)
        server->SetFaults(faults);
    // The captured texts show what stood on the page while the box was up, which the check below
    // uses to prove the cause came first.
    UDMessageSeam::setNextAnswer(mrOk);
    QStringList shownWithTheBox;
    UDMessageSeam::setWhileAsked([&](const UDMessageCall&) { shownWithTheBox = VisibleTexts(fx.wizard.get()); });
    fx.Click("nextBtn");
    // The faults are cleared so later requests in cleanup are not affected.
    if (server)
        server->SetFaults({});

    // The file question failed (an error box) or the download did (the specified box); either
    // way the cause stands on the visible page, and Weiter may try again.
    QVERIFY2(ShowsText(fx.wizard.get(), cause), qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
    QVERIFY(ShowsText(fx.wizard.get(), kRetry));
    QVERIFY(fx.Button("nextBtn")->isEnabled());
    // The wizard stays on the download page after every failure.
    QCOMPARE(w.PageIndex(), 2);
    if (!UDMessageSeam::calls().empty()) { // the download itself failed: the cause came first
        QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
        QVERIFY(shownWithTheBox.join(QLatin1Char('\n')).contains(cause));
    } else {
        QCOMPARE(fx.errorBoxes.size(), 1);
    }
    // No partial download is left in the folder.
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    fx.Grab(QStringLiteral("cause-") + fault);
}

void FailureCausesTest::stallIsNamedAndTheCounterMatchesTheDisk() {
    ToInformationPage(QStringLiteral("setup.exe"), QByteArray(100000, 'x'));
    updserver::Faults stall;
    // 30,000 of 100,000 bytes, hence the 30 % checked below.
    stall.stallAfter = 30000;
    server->SetFaults(stall);
    QString notice;
    qint64 shown = -1;
    qint64 onDisk = -1;
    auto* watch = new QTimer(this);
    watch->setInterval(100);
    // The lambda captures the locals by reference; it stops the timer on its first match and
    // records the notice, the counter and the size of temp.fil.
    connect(watch, &QTimer::timeout, this, [&] {
        QProgressBar* bar = fx.transfer->ProgressBar1;
        if (!bar->isVisible() || !bar->isTextVisible() || !bar->text().startsWith(QStringLiteral("Keine Daten seit ")))
            return;
        watch->stop();
        notice = bar->text();
        shown = CounterShown(fx.transfer->FortschrittLbl);
        struct stat st {};
        // A missing file gives -1.
        onDisk = ::stat(QFile::encodeName(DownloadFolder() + QStringLiteral("/temp.fil")).constData(), &st) == 0 ? st.st_size : -1;
        fx.Grab(QStringLiteral("stall-notice"));
        QTest::mouseClick(fx.transfer->SpeedButton1, Qt::LeftButton); // Cancel still works
    });
    watch->start();
    UDMessageSeam::setNextAnswer(mrOk);
    fx.Click("nextBtn");
    server->SetFaults({});
    // Either 10 or 11 seconds is accepted, to allow for timing.
    QVERIFY2(notice.startsWith(QStringLiteral("Keine Daten seit 10 s")) || notice.startsWith(QStringLiteral("Keine Daten seit 11 s")),
             qPrintable(notice));
    QVERIFY(notice.endsWith(QStringLiteral(" · 30 %")));
    QCOMPARE(shown, qint64{30000});
    QCOMPARE(onDisk, shown); // the counter tells the bytes on disk, not fewer
    QVERIFY2(ShowsText(fx.wizard.get(), QStringLiteral("Vom Benutzer abgebrochen (nach 30.000 Bytes). Zuletzt kamen 1")),
             qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
}

void FailureCausesTest::tryAgainAfterCancel() {
    QFile record(QStringLiteral(VX_RECORD_ARGS));
    QVERIFY(record.open(QIODevice::ReadOnly));
    // The body is the file named by VX_RECORD_ARGS.
    TWizUpdate& w = ToInformationPage(QStringLiteral("setup.exe"), record.readAll());
    updserver::Faults slow;
    slow.dripChunk = 2000;
    // 2000 bytes every 50 ms keep the transfer going long enough for the cancel to land mid-way.
    slow.dripDelayMs = 50;
    server->SetFaults(slow);
    ClickWhenArriving(fx.transfer->SpeedButton1);
    UDMessageSeam::setNextAnswer(mrOk);
    fx.Click("nextBtn");
    QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("Vom Benutzer abgebrochen")));
    QVERIFY(fx.Button("nextBtn")->isEnabled());

    // Weiter on the same page downloads again; this time it goes through to the installer.
    server->SetFaults({});
    // Yes to the install question that follows the successful download.
    UDMessageSeam::setNextAnswer(mrYes);
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 2);
    // The first call is the box for the cancelled attempt, the second the install question.
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{2});
    QCOMPARE(UDMessageSeam::calls()[1].msg, QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"));
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QVERIFY(!ShowsText(fx.wizard.get(), QStringLiteral("Vom Benutzer abgebrochen"))); // a new attempt, a new page
}

void FailureCausesTest::saveTellsWhatHappened_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("box"); // "" when the save worked
    QTest::addColumn<QString>("line");
    QTest::newRow("read-only folder") << "readonly" << "Das Update wurde nicht gespeichert."
                                      << "Nicht gespeichert in %1: „mein-update.exe“: die Datei kann nicht geschrieben "
                                         "werden (der Datenträger ist schreibgeschützt)";
    QTest::newRow("disk full") << "full" << "Das Update wurde nicht gespeichert."
                               << "Nicht gespeichert in %1: „mein-update.exe“: die Datei kann nicht geschrieben werden "
                                  "(kein Platz mehr auf dem Datenträger)";
    QTest::newRow("a member refused") << "refused" << "Das Update wurde nur teilweise gespeichert."
                                      << "Nur teilweise gespeichert in %1 (liesmich.txt): „../update.exe“: der Name ist "
                                         "nicht zulässig, er führt aus dem Zielordner hinaus";
    QTest::newRow("archive saved") << "zip" << ""
                                   << "Gespeichert in %1: update.exe, liesmich.txt";
    QTest::newRow("save dialog cancelled") << "cancelled" << ""
                                           << "Das Update wurde nicht gespeichert: Speichern abgebrochen.";
}

void FailureCausesTest::saveTellsWhatHappened() {
    QFETCH(QString, how);
    QFETCH(QString, box);
    QFETCH(QString, line);
    // The folder name holds non-ASCII letters and blanks.
    const QString folder = fx.Path(QStringLiteral("Gespeichert für Jürgen"));
    QDir().mkpath(folder);
    if (how == QStringLiteral("full")) {
        MountSmallTmpfs(folder);
    } else if (how == QStringLiteral("readonly")) {
        const QByteArray at = QFile::encodeName(folder);
        if (::geteuid() != 0 || ::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            QSKIP("needs root for a read-only bind mount");
        // Recorded before the read-only remount, so cleanup detaches the bind mount even if that
        // step fails.
        mounts_ << folder;
        // A bind mount can only become read-only through this second remount call.
        QVERIFY(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0);
    }
    // 200,000 bytes do not fit on the 64 KiB tmpfs.
    QByteArray body(200000, 'u');
    QString name = QStringLiteral("setup.exe");
    if (how == QStringLiteral("refused") || how == QStringLiteral("zip")) {
        const QString zipPath = fx.Path(QStringLiteral("built.zip"));
        test::WriteZip(zipPath.toStdString(),
                       {{.name = how == QStringLiteral("refused") ? "../update.exe" : "update.exe", .data = "MZ"},
                        {.name = "liesmich.txt", .data = "Neu"}});
        body = ReadAll(zipPath);
        name = QStringLiteral("update.zip");
    }
    ToInformationPage(name, body);
    // No declines the installation; rows that expect a box also answer it with Ok.
    UDMessageSeam::setNextAnswer(mrNo); // no install: save instead
    if (!box.isEmpty())
        UDMessageSeam::setNextAnswer(mrOk);
    if (how == QStringLiteral("cancelled"))
        TSaveDialog::QueueResult(std::nullopt);
    else
        TSaveDialog::QueueResult(folder + QStringLiteral("/mein-update.exe"));
    fx.Click("nextBtn");

    // Only the cancelled line has no %1 for the folder.
    const QString expected = how == QStringLiteral("cancelled") ? line : line.arg(folder);
    QVERIFY2(ShowsText(fx.wizard.get(), expected), qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
    if (how == QStringLiteral("cancelled")) {
        // Only the install question was asked, and nothing was written.
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    } else if (box.isEmpty()) {
        // A save that worked shows no second box, and the archive member arrived intact.
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
        QCOMPARE(ReadAll(folder + QStringLiteral("/liesmich.txt")), QByteArray("Neu"));
    } else {
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{2});
        // The second call, the failure box, is of kind 1 and starts with the expected text.
        QCOMPARE(UDMessageSeam::calls()[1].kind, 1);
        QVERIFY(UDMessageSeam::calls()[1].msg.startsWith(box));
    }
    // Nothing half-written stays behind, nothing lands above the folder.
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("update.exe"))));
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        QVERIFY2(!entry.startsWith(QStringLiteral(".vxnew-")), qPrintable(entry));
    fx.Grab(QStringLiteral("save-") + how);
}

QTEST_MAIN(FailureCausesTest)
#include "test_failure_causes.moc"
