// The information pages and the download step against the real stand-in server on 127.0.0.1:
// what each reply leaves on the page, the question for the update file (also through a real
// proxy), and every way the download step can end.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/memo_text.h"
#include "app/save_dialog.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/admin.h"
#include "platform/process.h"
#include "server_fixture.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"
#include "tinyproxy_fixture.h"
#include "transfer/updownload_form.h"

using namespace vx;

namespace {

// The program at VX_RECORD_ARGS is served as the installer. A started copy leaves the record that
// fx.CallerRuns reports.
QByteArray RecordArgsBytes() { return ReadAll(QStringLiteral(VX_RECORD_ARGS)); }

} // namespace

class UpdateStepsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void informationPage_data();
    void informationPage();
    void backOnErrorReplyReturnsToFirstPage_data();
    void backOnErrorReplyReturnsToFirstPage();
    void refusedConnectionSetsStatusOnly();
    void informationTextUpToOneMebibyte();
    void updateFileQuestionThroughProxy_data();
    void updateFileQuestionThroughProxy();
    void installerStartedAsAdministrator_data();
    void installerStartedAsAdministrator();
    void declinedConsentPromptRunsNothing();
    void saveInsteadOfInstall_data();
    void saveInsteadOfInstall();
    void notAdministratorIsOfferedToSave();
    void refusedDownloadShowsServerText();
    void failedDownloadShowsLongLineInPieces();
    void longSizeTextInMemoAndErrorBox();
    void unreachableServerAtDownload();
    void serverFileNamesStayInDownloadFolder();
    void cancelDuringDownload();
    void closingAfterFailedDownloadEndsTheProgram();
    void leavingWhileAskingForTheFileStopsTheStep();

  private:
    // Host program with `version`, the channel's information reply, then Next to its page.
    TWizUpdate& OpenInformationPage(const QString& version, bool primary, const QByteArray& reply);
    // Offers `name` with `body` on the primary channel and walks to the download page.
    TWizUpdate& RunToDownload(const QString& name, const QByteArray& body);
    // The private folder under the fixture's tmp where the download step writes and unpacks.
    QString DownloadFolder() const { return fx.Path(QStringLiteral("tmp/vextorin")); }
    QByteArray MakeZip(const QList<QPair<QString, QByteArray>>& members);

    WizardFixture fx;
    std::unique_ptr<test::TestUpdateServer> server;
};

void UpdateStepsTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
}

void UpdateStepsTest::cleanup() {
    fx.EndStepTest();
    server.reset();
}

// The reply goes to the channel named by primary. The host program is written before the wizard
// opens, and the single Next click makes the information query the first request in the log.
TWizUpdate& UpdateStepsTest::OpenInformationPage(const QString& version, bool primary,
                                                 const QByteArray& reply) {
    server->Put(primary ? "primary" : "alternative", "info.txt", reply.toStdString());
    fx.WriteHostProgram(version);
    TWizUpdate& w = fx.Open(QString());
    fx.Click("nextBtn");
    return w;
}

// next, finish and back are the expected enabled states of the three buttons, and tag is
// FertigTag. "---" is what the memo and offered-version field show when the reply gives nothing.
void UpdateStepsTest::informationPage_data() {
    QTest::addColumn<bool>("primary");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("finish");
    QTest::addColumn<bool>("back");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("finishText");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("offered");
    const QString none = QStringLiteral("---");
    const QString noNews = QStringLiteral("Keine neue Version gefunden!");
    const QByteArray longLine = "u:" + QByteArray(60, 'a') + ";b;c;" + QByteArray(60, 'v') + "\r\nX\r\n";
    // clang-format off
    QTest::newRow("empty reply")        << true  << QByteArray() << true << true << false << 0 << "Fertig" << none << none;
    QTest::newRow("primary offers")     << true  << QByteArray("u:x;y;z;4.6.0.3<br>Neu: Diagramme") << true << false << false << 0 << "Fertig" << "Neu: Diagramme" << "4.6.0.3";
    QTest::newRow("alternative equal")  << false << QByteArray("u:x;y;z;4.49.0.0\r\nText\r\n") << false << true << false << 2 << "Fertig" << noNews << "4.49.0.0";
    QTest::newRow("alternative newer")  << false << QByteArray("u:x;y;z;4.49.0.1\r\nNeu\r\n") << true << false << false << 0 << "Fertig" << "Neu" << "4.49.0.1";
    // Only an equal version blocks Next: an older one still counts as new.
    QTest::newRow("alternative older counts as new") << false << QByteArray("u:x;y;z;4.48.0.0\nAlt\n") << true << false << false << 0 << "Fertig" << "Alt" << "4.48.0.0";
    // A dash as the version turns Finish into "Beenden" with FertigTag 1.
    QTest::newRow("dash")               << true  << QByteArray("u:x;y;z;-\r\nKein Update\r\n") << false << true << false << 1 << "Beenden" << "Kein Update" << "-";
    // Bare \r line ends are accepted. The two-character version "ab" keeps Next off, while the
    // text is still shown.
    QTest::newRow("short version")      << true  << QByteArray("u:x;y;z;ab\rText\r") << false << true << false << 0 << "Fertig" << "Text" << "ab";
    QTest::newRow("Fehler")             << true  << QByteArray("Fehler: Passwort falsch\r\n") << true << true << true << 0 << "Fertig" << "Fehler: Passwort falsch" << none;
    QTest::newRow("Error alternative")  << false << QByteArray("Error: closed\r\n") << true << true << true << 0 << "Fertig" << "Error: closed" << none;
    QTest::newRow("leading empty line") << true  << QByteArray("\r\nu:x;y;z;4.6.0.3\r\nText\r\n") << true << false << false << 0 << "Fertig" << "Text" << "4.6.0.3";
    // The empty fourth field comes out as a single blank, which keeps Next off.
    QTest::newRow("empty field 4")      << true  << QByteArray("u:a;b;c;;e\r\n") << false << true << false << 0 << "Fertig" << "" << " ";
    // An uppercase U: is ordinary text, so the whole reply is shown with its \r\n turned into \n.
    QTest::newRow("U: is no update line") << true << QByteArray("U:x;y;z;4.6.0.3\r\nText\r\n") << true << true << false << 0 << "Fertig" << "U:x;y;z;4.6.0.3\nText" << none;
    QTest::newRow("br alone")           << true  << QByteArray("<br>") << true << true << false << 0 << "Fertig" << none << none;
    // The 100-character cut leaves 34 v's (100 − 1 − 60 − 5), as in the parser test.
    QTest::newRow("over-long u line")   << true  << longLine << true << false << false << 0 << "Fertig" << "X" << QString(34, QLatin1Char('v'));
    QTest::newRow("alternative first visit without u line") << false << QByteArray("Nur Text\r\n") << true << true << false << 0 << "Fertig" << "Nur Text" << none;
    // clang-format on
}

// The primary rows land on page 1 and the alternative rows on page 4. Every row makes exactly one
// request, with fixed User-Agent, Accept and Content-Type headers.
void UpdateStepsTest::informationPage() {
    QFETCH(bool, primary);
    QFETCH(QByteArray, reply);
    QFETCH(bool, next);
    QFETCH(bool, finish);
    QFETCH(bool, back);
    QFETCH(int, tag);
    QFETCH(QString, finishText);
    QFETCH(QString, memo);
    QFETCH(QString, offered);
    TWizUpdate& w = OpenInformationPage(primary ? "4.5.0.12" : "4.49.0.0", primary, reply);
    QCOMPARE(w.PageIndex(), primary ? 1 : 4);
    // Each screenshot is named after its data tag, with blanks turned into dashes.
    fx.Grab(QStringLiteral("info-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QCOMPARE(fx.Button("nextBtn")->isEnabled(), next);
    QCOMPARE(fx.Button("fertigbtn")->isEnabled(), finish);
    QCOMPARE(fx.Button("backbtn")->isEnabled(), back);
    QCOMPARE(w.FertigTag(), tag);
    QCOMPARE(fx.Caption("fertigbtn"), finishText);
    QCOMPARE(fx.Find<QPlainTextEdit>("UpdateInfoMemo")->toPlainText(), memo);
    QCOMPARE(fx.Edit("updatefreied")->text(), offered);
    QCOMPARE(fx.Edit("Statusline")->text(), QStringLiteral("OK"));
    const auto log = server->Log();
    QCOMPARE(log.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(log[0].target),
             primary ? QStringLiteral("/updating/php/lookforupdateinfo.php")
                     : QStringLiteral("/service/updating/php/lookforupdateinfo.php"));
    QCOMPARE(QString::fromStdString(log[0].Header("User-Agent")), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(QString::fromStdString(log[0].Header("Accept")), QStringLiteral("text/html, */*"));
    QCOMPARE(QString::fromStdString(log[0].Header("Content-Type")), QStringLiteral("text"));

    // With FertigTag 2, Finish hides the wizard but never ends the process.
    if (tag == 2) { // Finish only closes
        QTest::mouseClick(fx.Button("fertigbtn"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(fx.EndProcessCalls(), 0);
    }
}

void UpdateStepsTest::backOnErrorReplyReturnsToFirstPage_data() {
    QTest::addColumn<bool>("primary");
    QTest::newRow("primary") << true;
    QTest::newRow("alternative") << false;
}

// Back on an error reply goes to page 0 without a further request. Next afterwards queries the
// server again, so the log grows from one to two.
void UpdateStepsTest::backOnErrorReplyReturnsToFirstPage() {
    QFETCH(bool, primary);
    TWizUpdate& w = OpenInformationPage(primary ? "4.5.0.12" : "4.49.0.0", primary, "Fehler: gesperrt\r\n");
    QVERIFY(fx.Button("backbtn")->isEnabled());
    QTest::mouseClick(fx.Button("backbtn"), Qt::LeftButton);
    QCOMPARE(w.PageIndex(), 0);
    QVERIFY(!fx.Button("backbtn")->isEnabled());
    QCOMPARE(server->Log().size(), std::size_t{1}); // no download was started on the way
    // Forward again asks the server again.
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), primary ? 1 : 4);
    QCOMPARE(server->Log().size(), std::size_t{2});
}

void UpdateStepsTest::refusedConnectionSetsStatusOnly() {
    fx.WriteHostProgram("4.5.0.12");
    // Nothing listens on port 1, so the connection is refused at once.
    qputenv("VEXTUPDATE_PRIMARY_HOST", "http://127.0.0.1:1");
    TWizUpdate& w = fx.Open(QString());
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 1);
    // The specified words, then the cause, on the visible page.
    const QString status = QStringLiteral(
        "Fehler beim Verbindungsversuch! Der Server 127.0.0.1 ist nicht erreichbar: die Verbindung wurde abgewiesen.");
    // Only the status line reports the failure: the memo keeps "---", no box opens, and Next and
    // Finish stay usable.
    QCOMPARE(fx.Edit("Statusline")->text(), status);
    QVERIFY(VisibleTexts(fx.wizard.get()).contains(status));
    QCOMPARE(fx.Find<QPlainTextEdit>("UpdateInfoMemo")->toPlainText(), QStringLiteral("---"));
    QVERIFY(fx.Button("nextBtn")->isEnabled());
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
    QVERIFY(fx.errorBoxes.isEmpty());
}

// head is 19 bytes, so head plus word is exactly 1048576 bytes, and the word is 1048557 w's
// without a blank.
void UpdateStepsTest::informationTextUpToOneMebibyte() {
    // One line without a blank is the memo's slowest case; 1 MiB is the largest reply taken.
    const QByteArray head = "u:x;y;z;4.6.0.3<br>";
    const QByteArray word(1024 * 1024 - head.size(), 'w');
    TWizUpdate& w = OpenInformationPage(QStringLiteral("4.5.0.12"), true, head + word);
    QCOMPARE(w.PageIndex(), 1);
    QCOMPARE(fx.Edit("Statusline")->text(), QStringLiteral("OK"));
    QCOMPARE(fx.Edit("updatefreied")->text(), QStringLiteral("4.6.0.3"));
    const QString shown = fx.Find<QPlainTextEdit>("UpdateInfoMemo")->toPlainText();
    for (const QString& line : shown.split(QLatin1Char('\n')))
        QVERIFY(line.size() <= kMemoLineChars);
    // With the line breaks removed the memo equals the word, so breaking it into lines lost or
    // added nothing.
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString::fromLatin1(word));
    fx.Grab(QStringLiteral("info-one-mebibyte-line"));

    // One byte more and the reply counts as a failed connection: nothing of it is shown.
    TWizUpdate& again = OpenInformationPage(QStringLiteral("4.5.0.12"), true, head + word + "w");
    QCOMPARE(again.PageIndex(), 1);
    QVERIFY(fx.Edit("Statusline")->text().startsWith(
        QStringLiteral("Fehler beim Verbindungsversuch! Die Antwort des Servers ist größer als erlaubt")));
    QCOMPARE(fx.Find<QPlainTextEdit>("UpdateInfoMemo")->toPlainText(), QStringLiteral("---"));
    QVERIFY(fx.errorBoxes.isEmpty());
}

void UpdateStepsTest::updateFileQuestionThroughProxy_data() {
    QTest::addColumn<bool>("useProxy");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("viaProxy");
    QTest::addColumn<bool>("answered");
    QTest::newRow("proxy with right password") << true << "geheim" << true << true;
    QTest::newRow("proxy with wrong password") << true << "falsch" << true << false;
    QTest::newRow("proxy switched off") << false << "geheim" << false << true;
}

// The proxy accepts only vxuser/geheim. The ini switches it on or off and supplies the row's
// password. The queued answers decline the install and cancel the save dialog.
void UpdateStepsTest::updateFileQuestionThroughProxy() {
    QFETCH(bool, useProxy);
    QFETCH(QString, password);
    QFETCH(bool, viaProxy);
    QFETCH(bool, answered);
    test::TinyProxy proxy("vxuser", "geheim");
    proxy.Start();
    const QByteArray ini = "[Proxy]\r\nuseproxy=" + QByteArray(useProxy ? "1" : "0") +
                           "\r\nproxyname=127.0.0.1\r\nproxyport=" + QByteArray::number(proxy.Port()) +
                           "\r\nauthorization=1\r\nauthname=vxuser\r\npassword=" + password.toUtf8() + "\r\n";
    fx.WriteFile(QStringLiteral("vextorin4.ini"), ini);
    UDMessageSeam::setNextAnswer(mrNo);  // do not install
    TSaveDialog::QueueResult(std::nullopt);
    UDMessageSeam::setNextAnswer(mrOk);
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    QVERIFY(w.WizardProxy.UseProxy == useProxy);
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 2);

    const auto log = server->Log();
    std::vector<updserver::LoggedRequest> questions;
    for (const auto& r : log)
        if (r.path.find("lookforupdate.php") != std::string::npos)
            questions.push_back(r);
    if (!answered) {
        QVERIFY(questions.empty()); // the proxy turned the request away
        // With the wrong password no question reaches the server. The empty answer ends in the
        // single invalid-integer box, as in unreachableServerAtDownload.
        QVERIFY(fx.errorBoxes.size() == 1 && fx.errorBoxes[0].contains(QStringLiteral("kein g\u00fcltiger Integerwert")));
        return;
    }
    QCOMPARE(questions.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(questions[0].target), QStringLiteral("/updating/php/lookforupdate.php?Tpw=quilmar"));
    // A Via header appears only on requests that went through the proxy.
    QCOMPARE(!questions[0].Header("Via").empty(), viaProxy);
    QCOMPARE(!log[0].Header("Via").empty(), viaProxy); // the information query took the same way
    // The file was downloaded even though the install was declined and the save was cancelled.
    QVERIFY(QFile::exists(DownloadFolder() + QStringLiteral("/update.exe")));
}

QByteArray UpdateStepsTest::MakeZip(const QList<QPair<QString, QByteArray>>& members) {
    return fx.MakeZip(members);
}

TWizUpdate& UpdateStepsTest::RunToDownload(const QString& name, const QByteArray& body) {
    server->Put("primary", ("files/" + name).toStdString(), body.toStdString());
    server->Put("primary", "update.txt", (name + ";" + QString::number(body.size()) + ";\r\n").toStdString());
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    return w;
}

void UpdateStepsTest::installerStartedAsAdministrator_data() {
    QTest::addColumn<bool>("archive");
    QTest::newRow("setup.exe") << false;
    QTest::newRow("update.zip") << true;
}

// Yes to the install question starts the program with /silent, and the wizard then ends the
// process once (EndProcessCalls is 1). For the archive, update.exe from the zip is started, its
// members are unpacked and the zip itself is kept.
void UpdateStepsTest::installerStartedAsAdministrator() {
    QFETCH(bool, archive);
    UDMessageSeam::setNextAnswer(mrYes);
    const QByteArray program = RecordArgsBytes();
    if (archive) {
        RunToDownload(QStringLiteral("update.zip"),
                      MakeZip({{QStringLiteral("update.exe"), program},
                               {QStringLiteral("daten/liesmich.txt"), "Neu in 4.6"}}));
    } else {
        RunToDownload(QStringLiteral("setup.exe"), program);
    }
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"));
    QCOMPARE(UDMessageSeam::calls()[0].kind, 3);
    QCOMPARE(UDMessageSeam::calls()[0].buttons, std::uint16_t{mbYes | mbNo});
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    const QString started = archive ? QStringLiteral("update.exe") : QStringLiteral("setup.exe");
    QCOMPARE(fx.CallerRuns().first(), (QStringList{started, QStringLiteral("/silent")}));
    QCOMPARE(fx.EndProcessCalls(), 1);
    if (archive) {
        QCOMPARE(ReadAll(DownloadFolder() + QStringLiteral("/daten/liesmich.txt")), QByteArray("Neu in 4.6"));
        QVERIFY(QFile::exists(DownloadFolder() + QStringLiteral("/update.zip")));
    }
    // The file request carried the three fields in order.
    const auto log = server->Log();
    // The last request is the file request, carrying password, file name and token in that order.
    QCOMPARE(QString::fromStdString(log.back().target),
             QStringLiteral("/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=%1&TToken=patcher-3-57")
                 .arg(archive ? QStringLiteral("update.zip") : QStringLiteral("setup.exe")));
}

void UpdateStepsTest::declinedConsentPromptRunsNothing() {
    // Windows asks an administrator whose wizard runs without elevation for consent to the
    // installer; "no" there starts nothing, and the download page says so.
    UDMessageSeam::setNextAnswer(mrYes);
    platform::SetInstallerStartHook([] { return platform::StartOutcome::Declined; });
    // Clears the hook in its destructor, so a failing QCOMPARE that returns early still leaves
    // later tests with the normal start.
    struct Restore {
        ~Restore() { platform::SetInstallerStartHook({}); }
    } restore;
    RunToDownload(QStringLiteral("setup.exe"), RecordArgsBytes());
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    const QStringList shown = VisibleTexts(fx.wizard.get());
    QVERIFY2(shown.contains(QStringLiteral("Die Installation wurde nicht bestätigt.")),
             qPrintable(shown.join(QStringLiteral(" | "))));
    QVERIFY(fx.errorBoxes.isEmpty());
    QCOMPARE(fx.EndProcessCalls(), 0);
    QTest::qWait(200); // a started program would have written by now
    QVERIFY(fx.CallerRuns().isEmpty());
    // Nothing started, no box beyond the question, and the wizard is ready to finish.
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
}

void UpdateStepsTest::saveInsteadOfInstall_data() {
    QTest::addColumn<bool>("archive");
    QTest::newRow("program") << false;
    QTest::newRow("archive") << true;
}

// No to the install question leads to the save dialog, which proposes update.exe in
// home/Documents. An archive is unpacked into the chosen folder and the chosen name itself is
// never written. A program is saved under the chosen name.
void UpdateStepsTest::saveInsteadOfInstall() {
    QFETCH(bool, archive);
    UDMessageSeam::setNextAnswer(mrNo);
    const QString chosen = fx.Path(QStringLiteral("gespeichert/mein-update.exe"));
    QDir().mkpath(fx.Path(QStringLiteral("gespeichert")));
    TSaveDialog::QueueResult(chosen);
    const QByteArray body = archive ? MakeZip({{QStringLiteral("update.exe"), "#!/bin/sh\n"},
                                               {QStringLiteral("sub/a.txt"), "A"}})
                                    : QByteArray("MZ update body");
    TWizUpdate& w = RunToDownload(archive ? QStringLiteral("update.zip") : QStringLiteral("update.exe"), body);
    QCOMPARE(TSaveDialog::Requests().size(), 1);
    const TSaveDialog::Request r = TSaveDialog::Requests().first();
    QCOMPARE(r.title, QStringLiteral("Heruntergeladenes Update speichern"));
    QCOMPARE(r.fileName, QStringLiteral("update.exe"));
    QCOMPARE(r.initialDir, fx.Path(QStringLiteral("home/Documents")));
    if (archive) {
        QCOMPARE(ReadAll(fx.Path(QStringLiteral("gespeichert/sub/a.txt"))), QByteArray("A"));
        QVERIFY(QFile::exists(fx.Path(QStringLiteral("gespeichert/update.exe"))));
        QVERIFY(!QFile::exists(chosen));
    } else {
        QCOMPARE(ReadAll(chosen), body);
    }
    // Where the update went, and under which names, stands on the page.
    const QString saved = QStringLiteral("Gespeichert in ") + fx.Path(QStringLiteral("gespeichert: ")) +
                          (archive ? QStringLiteral("update.exe, sub/a.txt") : QStringLiteral("mein-update.exe"));
    QVERIFY2(ShowsText(fx.wizard.get(), saved), qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
    QCOMPARE(fx.EndProcessCalls(), 0);
    QVERIFY(fx.CallerRuns().isEmpty());
    // The step ends with the wizard ready to be finished.
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
    QCOMPARE(w.FertigTag(), 1);
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
    QVERIFY(fx.Button("cancelbtn")->isEnabled());
    // The progress panel, which sits on Panel15 while the download runs, is back in the transfer
    // window.
    QCOMPARE(fx.transfer->progressPnl->parentWidget(), fx.transfer.get());
}

// Without an administrator the only question is whether to save. Yes then writes the download to
// the queued path.
void UpdateStepsTest::notAdministratorIsOfferedToSave() {
    platform::SetAdministratorOverride(false);
    UDMessageSeam::setNextAnswer(mrYes);
    const QString chosen = fx.Path(QStringLiteral("kopie.exe"));
    TSaveDialog::QueueResult(chosen);
    RunToDownload(QStringLiteral("update.exe"), "MZ body");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"));
    QCOMPARE(UDMessageSeam::calls()[0].kind, 0);
    QCOMPARE(ReadAll(chosen), QByteArray("MZ body"));
}

// The file named in update.txt is not on the server. The server's refusal text lands in Memo1, and
// the box is the plain failure with OK.
void UpdateStepsTest::refusedDownloadShowsServerText() {
    // The server names a file it then refuses to hand out: its refusal text arrives instead.
    server->Put("primary", "update.txt", "gibtsnicht.exe;5000;\r\n");
    UDMessageSeam::setNextAnswer(mrOk);
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
    QCOMPARE(UDMessageSeam::calls()[0].kind, 2);
    QCOMPARE(UDMessageSeam::calls()[0].buttons, std::uint16_t{mbOK});
    QCOMPARE(fx.Find<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("Fehler: Zugriff verweigert"));
    QCOMPARE(w.FertigTag(), 1);
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
}

// The 1 MiB body falls short of the announced 2000000 bytes. Memo1 shows it in lines of at most
// kMemoLineChars that join back to the whole body.
void UpdateStepsTest::failedDownloadShowsLongLineInPieces() {
    // A body that misses its announced size is shown; as one 1 MiB line it must not hold the
    // window while the memo lays it out.
    const QByteArray body(1024 * 1024, 'x');
    server->Put("primary", "files/big.exe", body.toStdString());
    server->Put("primary", "update.txt", "big.exe;2000000;\r\n");
    UDMessageSeam::setNextAnswer(mrOk);
    OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    const QString shown = fx.Find<QPlainTextEdit>("Memo1")->toPlainText();
    for (const QString& line : shown.split(QLatin1Char('\n')))
        QVERIFY(line.size() <= kMemoLineChars);
    QCOMPARE(QString(shown).remove(QLatin1Char('\n')), QString::fromLatin1(body));
}

// The size field is 999000 nines plus an x, so it is no integer. The box shows kErrorBoxChars
// characters from its quoted start plus an ellipsis, one character more.
void UpdateStepsTest::longSizeTextInMemoAndErrorBox() {
    // An update-file reply close to the 1 MiB cap whose size field is one long word (the field
    // reader keeps a million characters of it): the memo gets it in pieces, the error box only
    // its beginning.
    const std::string size(999000, '9');
    server->Put("primary", "update.txt", "a.exe;" + size + "x;\r\n");
    OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    const QString memo = fx.Find<QPlainTextEdit>("Memo1")->toPlainText();
    for (const QString& line : memo.split(QLatin1Char('\n')))
        QVERIFY(line.size() <= kMemoLineChars);
    QVERIFY(QString(memo).remove(QLatin1Char('\n')).contains(QString::fromStdString(size + "x")));
    QCOMPARE(fx.errorBoxes.size(), 1);
    QCOMPARE(fx.errorBoxes[0].size(), kErrorBoxChars + 1);
    QVERIFY(fx.errorBoxes[0].startsWith(QStringLiteral("'999")));
    QVERIFY(fx.errorBoxes[0].endsWith(QChar(0x2026)));
}

// The server stops after the information reply. The empty answer gives only the invalid-integer
// box, no message box, and the wizard stays ready to finish.
void UpdateStepsTest::unreachableServerAtDownload() {
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    server->Server().Stop();
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 2);
    QCOMPARE(fx.errorBoxes, QStringList{QStringLiteral("'' ist kein g\u00fcltiger Integerwert")});
    QVERIFY(UDMessageSeam::calls().empty());
    QVERIFY(fx.Button("cancelbtn")->isEnabled());
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
    QCOMPARE(w.FertigTag(), 1);
    QCOMPARE(fx.transfer->progressPnl->parentWidget(), fx.transfer.get());
}

// Two runs in one slot. The second needs the fixture, message seam, log and environment reset by
// hand because init() is not called again.
void UpdateStepsTest::serverFileNamesStayInDownloadFolder() {
    // A name that climbs out of the download folder is never fetched nor written.
    server->Put("primary", "update.txt", "..\\..\\evil.exe;14;\r\n");
    UDMessageSeam::setNextAnswer(mrOk);
    OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
    for (const auto& r : server->Log())
        QVERIFY(r.path.find("getupdatefile.php") == std::string::npos);
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("evil.exe"))));
    QVERIFY(!QFile::exists(fx.Path(QStringLiteral("tmp/evil.exe"))));

    // A folder part stays in the target but not in the request; the folder is not created.
    fx.Reset();
    UDMessageSeam::reset();
    server->Server().ClearLog();
    qputenv("VEXTUPDATE_PRIMARY_HOST", QByteArray::fromStdString(server->Host()));
    server->Put("primary", "update.txt", "sub\\update.exe;14;\r\n");
    QDir().mkpath(fx.Path(QStringLiteral("tmp")));
    // TMPDIR points at the fixture's tmp, so the download folder is tmp/vextorin again.
    qputenv("TMPDIR", fx.Path(QStringLiteral("tmp")).toLocal8Bit());
    OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    fx.Click("nextBtn");
    QCOMPARE(fx.errorBoxes.size(), 1);
    QVERIFY2(fx.errorBoxes[0].contains(QStringLiteral("kann nicht erstellt werden")), qPrintable(fx.errorBoxes[0]));
    // The last request is still the question for the file: the sub folder could not be created, so
    // the file is never asked for.
    QCOMPARE(QString::fromStdString(server->Log().back().target),
             QStringLiteral("/updating/php/lookforupdate.php?Tpw=quilmar")); // never asked for the file
    QVERIFY(!QDir(DownloadFolder() + QStringLiteral("/sub")).exists());
}

// 100000 bytes in 2000-byte chunks every 100 ms need 50 chunks, about 5 s. The check at 400 ms
// falls well inside the transfer.
void UpdateStepsTest::cancelDuringDownload() {
    // A slow server: the short replies arrive at once, the file takes seconds.
    updserver::Faults slow;
    slow.dripChunk = 2000;
    slow.dripDelayMs = 100;
    server->Put("primary", "files/big.exe", std::string(100000, 'x'));
    server->Put("primary", "update.txt", "big.exe;100000;\r\n");
    UDMessageSeam::setNextAnswer(mrOk);
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    bool checkedDuringDownload = false;
    // The transfer window is placed above the screen by its full frame height plus 10. close() is
    // refused while the download runs, and SpeedButton1 then cancels it.
    QTimer::singleShot(400, this, [&] {
        // The wizard's own buttons are off and the transfer panel sits on the page.
        checkedDuringDownload = !fx.Button("cancelbtn")->isEnabled() &&
                                !fx.Button("fertigbtn")->isEnabled() &&
                                fx.transfer->progressPnl->parentWidget()->objectName() == QLatin1String("Panel15") &&
                                fx.transfer->progressPnl->isVisible() &&
                                // off the screen, frame included
                                fx.transfer->y() == -fx.transfer->frameGeometry().height() - 10;
        fx.Grab(QStringLiteral("download-running"));
        fx.wizard->close(); // refused while the download runs
        checkedDuringDownload = checkedDuringDownload && fx.wizard->isVisible();
        QTest::mouseClick(fx.transfer->SpeedButton1, Qt::LeftButton);
    });
    server->SetFaults(slow);
    QElapsedTimer clock;
    clock.start();
    fx.Click("nextBtn");
    // The full drip alone would take about 5 s, so staying under it shows the cancel cut the
    // transfer short.
    QVERIFY(clock.elapsed() < 5000);
    QVERIFY(checkedDuringDownload);
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Der Download vom Server war nicht erfolgreich!"));
    QCOMPARE(w.FertigTag(), 1);
    QVERIFY(fx.Button("cancelbtn")->isEnabled());
    // After the step, close() hides the wizard, which it refused to do during the download.
    w.close(); // after the step the wizard can be closed again
    QVERIFY(!w.isVisible());
    server->SetFaults({});
}

void UpdateStepsTest::closingAfterFailedDownloadEndsTheProgram() {
    server->Put("primary", "files/big.exe", std::string(100000, 'x'));
    server->Put("primary", "update.txt", "big.exe;100000;\r\n");
    UDMessageSeam::setNextAnswer(mrOk);
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    // The connection closes after 1000 of the 100000 bytes, so the download fails after the
    // question was answered.
    updserver::Faults cut; // the connection drops in the middle of the file
    cut.truncateAfter = 1000;
    server->SetFaults(cut);
    fx.Click("nextBtn");
    server->SetFaults({});
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    // The transfer window may still be shown (off the screen); it must not keep the program
    // alive once the wizard is closed.
    // Run the program's event loop as main() does and finish there: it must come to an end.
    QTimer::singleShot(0, this, [&] {
        QTest::mouseClick(fx.Button("fertigbtn"), Qt::LeftButton); // "Beenden", no caller
    });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(2); }); // still running
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!w.isVisible());
}

void UpdateStepsTest::leavingWhileAskingForTheFileStopsTheStep() {
    server->Put("primary", "files/big.exe", std::string(100000, 'x'));
    server->Put("primary", "update.txt", "big.exe;100000;\r\n");
    TWizUpdate& w = OpenInformationPage("4.5.0.12", true, "u:x;y;z;4.6.0.3\r\nNeu\r\n");
    // The 17-byte reply "big.exe;100000;\r\n" alone needs nine 2-byte chunks, about 0.9 s.
    updserver::Faults slow; // the answer to the question for the file takes about a second
    slow.dripChunk = 2;
    slow.dripDelayMs = 100;
    server->SetFaults(slow);
    bool cancelWasOn = false;
    // At 300 ms the question for the file is still open. Cancel must be enabled then, and without
    // a caller it only closes the wizard.
    QTimer::singleShot(300, this, [&] {
        cancelWasOn = fx.Button("cancelbtn")->isEnabled();
        QTest::mouseClick(fx.Button("cancelbtn"), Qt::LeftButton); // no caller: only closes
    });
    QElapsedTimer clock;
    clock.start();
    fx.Click("nextBtn");
    server->SetFaults({});
    QVERIFY(cancelWasOn);
    // Under 800 ms shows the open request was broken off, since its drip alone lasts about 0.9 s.
    QVERIFY(clock.elapsed() < 800); // the question was broken off, not waited for
    QVERIFY(!w.isVisible());
    QVERIFY(UDMessageSeam::calls().empty());
    // No file was requested after the step was left.
    for (const auto& r : server->Log())
        QVERIFY(r.path.find("getupdatefile.php") == std::string::npos);
}

QTEST_MAIN(UpdateStepsTest)
#include "test_update_steps.moc"
