// Signed updates through the whole download step, with keys and signatures made by the real
// minisign command and served by the real stand-in server: what is installed, what is refused,
// what the memo says and what is left in the download folder.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/save_dialog.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "minisign_kit.h"
#include "platform/admin.h"
#include "server_fixture.h"
#include "tests/app/download_walk.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"

using namespace vx;

namespace {

// kFailed is the failure-box text that every refusal in this file expects: the box never carries
// the reason. The reason goes only to Memo1 and the visible page.
const QString kFailed = QStringLiteral("Der Download vom Server war nicht erfolgreich!");
const QString kMissing = QStringLiteral("Keine Signatur zum Update gefunden: das Update wird nicht verwendet.");
const QString kInvalid = QStringLiteral("Die Signatur des Updates ist ung\u00fcltig: das Update wird nicht verwendet.");
// kUnused is the shared ending of each refusal memo. The rollback, other-file, other-product,
// plain and older-version rows build their expected memo by appending it to their own front part,
// so its wording is checked in all of them at once.
const QString kUnused = QStringLiteral(": das Update wird nicht verwendet.");
const QString kOtherKey =
    QStringLiteral("Das Update ist mit einem anderen Schl\u00fcssel signiert: das Update wird nicht verwendet.");

} // namespace

// Each slot runs against a fresh server and step from init(). The two key pairs are made once in
// initTestCase, so every row signs with the same "publisher" and "stranger" keys.
class SignedUpdateTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signatureDecidesTheInstall_data();
    void signatureDecidesTheInstall();
    void unusableKeyFileRefusesEveryUpdate();
    void refusedFilesAreNeverOfferedForSaving();
    void oversizedSignatureReplyIsNoSignature();
    void failedSignatureRequestTellsItsCause();

  private:
    // Serves `name` with `body` and, unless `signature` is null, "<name>.minisig"; walks to the
    // download page with vextupdate.pub of key "publisher" beside the program.
    void RunSigned(const QString& name, const QByteArray& body, const QByteArray& signature,
                   const QByteArray& keyFile = QByteArray());
    // The private folder under the fixture's tmp where the step writes the download and unpacks
    // it. Every refusal below expects it to be empty afterwards.
    QString DownloadFolder() const { return fx.Path(QStringLiteral("tmp/vextorin")); }
    // Memo1 holds the download step's result lines: on success the file name, size and signature
    // verdict, on refusal the single reason.
    QString Memo() const { return fx.Find<QPlainTextEdit>("Memo1")->toPlainText(); }

    // The fixture is reused across slots; BeginStepTest and EndStepTest in init and cleanup open
    // and close its step.
    WizardFixture fx;
    // Rebuilt in every init(), so each slot's request log starts empty.
    std::unique_ptr<test::TestUpdateServer> server;
    // Lives for the whole run; its folder also holds the files that get signed.
    test::MinisignKit keys;
};

// "publisher" is the key written as vextupdate.pub beside the program. "stranger" only signs the
// other-key row, so its public key is never installed.
void SignedUpdateTest::initTestCase() {
    keys.MakeKey("publisher");
    keys.MakeKey("stranger");
}

// The server must exist first because BeginStepTest is handed its host.
void SignedUpdateTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
}

// Reverses init: the step ends while its server is still up, then the server goes.
void SignedUpdateTest::cleanup() {
    fx.EndStepTest();
    server.reset();
}

// A null keyFile means the publisher's public key. Any non-null keyFile, even bytes that are no
// key, is written as it is. The .minisig is put on the primary channel only for a non-null
// signature, so passing QByteArray() leaves the server without one. WalkToDownload then serves the
// body and walks to the download page.
void SignedUpdateTest::RunSigned(const QString& name, const QByteArray& body, const QByteArray& signature,
                                 const QByteArray& keyFile) {
    fx.WriteFile(QStringLiteral("vextupdate.pub"),
                 keyFile.isNull() ? QByteArray::fromStdString(keys.PublicKeyText("publisher")) : keyFile);
    if (!signature.isNull())
        server->Put("primary", ("files/" + name + ".minisig").toStdString(), signature.toStdString());
    WalkToDownload(fx, *server, name, body);
}

// "how" selects how the signature or the body is spoiled in the test body. The test only ever
// compares "memo" with empty to decide between install and refusal.
void SignedUpdateTest::signatureDecidesTheInstall_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("offered"); // the version the information reply offers
    QTest::addColumn<QString>("memo");    // the reason of a refusal; "" for a good signature
    const QString v = QStringLiteral("4.6.0.3");
    QTest::newRow("good") << "good" << v << QString();
    QTest::newRow("legacy signature") << "legacy" << v << kInvalid;
    QTest::newRow("one flipped byte in the file") << "flipped" << v << kInvalid;
    QTest::newRow("another key") << "stranger" << v << kOtherKey;
    QTest::newRow("no signature on the server") << "missing" << v << kMissing;
    QTest::newRow("signature cut short") << "truncated" << v << kInvalid;
    // Bytes that do not parse as a signature count as no signature at all (kMissing, not
    // kInvalid). As with the missing row, the body is then never fetched.
    QTest::newRow("garbage signature") << "garbage" << v << kMissing;
    QTest::newRow("trusted comment edited") << "edited" << v << kInvalid;
    // Genuine signatures of the same key that belong to something else.
    QTest::newRow("rollback: an older release's signature")
        << "rollback" << v
        << QStringLiteral("Die Signatur geh\u00f6rt zu Version 4.4.0.1, angeboten wurde 4.6.0.3") + kUnused;
    // The signature is genuine and names update.zip's version, but its trusted comment names
    // alternative.zip, so the requested file name decides.
    QTest::newRow("mix-and-match: another file's signature")
        << "otherfile" << v
        << QStringLiteral("Die Signatur geh\u00f6rt zu einer anderen Datei (alternative.zip), angefordert "
                          "wurde update.zip") + kUnused;
    QTest::newRow("another product's signature")
        << "otherproduct" << v
        << QStringLiteral("Die Signatur geh\u00f6rt zu einem anderen Produkt (Tabellenwerk), erwartet wurde "
                          "Vextorin") + kUnused;
    // Signed without a product:version:file comment of the program's own, so nothing ties the
    // signature to this product.
    QTest::newRow("minisign's own comment binds nothing")
        << "plain" << v
        << QStringLiteral("Die Signatur nennt kein eindeutiges Produkt, erwartet wurde Vextorin") + kUnused;
    QTest::newRow("offered and signed, but older than installed")
        << "good" << QStringLiteral("4.4.0.1")
        << QStringLiteral("Die signierte Version 4.4.0.1 ist \u00e4lter als die installierte Version "
                          "4.5.0.12") + kUnused;
}

// The zip holds the argument-recording program as update.exe plus one text member. It is written
// into the key folder so minisign can sign it. The signature or the served body is then spoiled
// according to "how".
void SignedUpdateTest::signatureDecidesTheInstall() {
    QFETCH(QString, how);
    QFETCH(QString, offered);
    QFETCH(QString, memo);
    const QByteArray zip = fx.MakeZip({{QStringLiteral("update.exe"), ReadAll(QStringLiteral(VX_RECORD_ARGS))},
                                       {QStringLiteral("daten/liesmich.txt"), "Neu"}});
    const std::string file = keys.Folder() + "/update.zip";
    {
        QFile f(QString::fromStdString(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(zip);
    }
    const std::string sigFile = file + ".minisig";
    const std::string version = how == "rollback" ? "4.4.0.1" : offered.toStdString();
    QByteArray signature;
    // legacy and plain both go through Sign without a comment of the program's own; only legacy
    // sets the last flag.
    if (how == "legacy" || how == "plain")
        signature = QByteArray::fromStdString(keys.Sign("publisher", file, sigFile, "", how == "legacy"));
    else if (how == "otherfile")
        signature = QByteArray::fromStdString(keys.SignUpdate("publisher", file, version, "alternative.zip"));
    else if (how == "otherproduct")
        signature = QByteArray::fromStdString(keys.Sign("publisher", file, sigFile,
                                                        "product:Tabellenwerk version:4.6.0.3 file:update.zip"));
    else
        signature = QByteArray::fromStdString(keys.SignUpdate(how == "stranger" ? "stranger" : "publisher", file, version));
    // Spoiling happens after signing. flipped XORs bit 0 of the middle byte of the served body
    // only (a 300-byte zip changes byte 150), so the signature stays genuine for the file on disk.
    // truncated drops the last 30 characters. edited inserts an x into the trusted comment, so the
    // signature over that comment no longer matches.
    QByteArray body = zip;
    if (how == "flipped")
        body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x01);
    else if (how == "missing")
        signature = QByteArray();
    else if (how == "truncated")
        signature.chop(30);
    else if (how == "garbage")
        signature = QByteArray("\x01\x02 not a signature \xff", 20);
    else if (how == "edited")
        signature.replace("trusted comment: ", "trusted comment: x");

    // What the page shows while the question is open.
    QStringList shownWhileAsked;
    // Runs while the box is open, so the test can check what the page already showed before the
    // user answered.
    UDMessageSeam::setWhileAsked([&](const UDMessageCall&) { shownWhileAsked = VisibleTexts(fx.wizard.get()); });
    // A good signature leads to the install question, answered Yes. A refusal leads to the failure
    // box, answered OK.
    UDMessageSeam::setNextAnswer(memo.isEmpty() ? mrYes : mrOk);
    // Written directly rather than through RunSigned because the offered version must be passed on
    // to WalkToDownload.
    fx.WriteFile(QStringLiteral("vextupdate.pub"), QByteArray::fromStdString(keys.PublicKeyText("publisher")));
    if (!signature.isNull())
        server->Put("primary", "files/update.zip.minisig", signature.toStdString());
    WalkToDownload(fx, *server, QStringLiteral("update.zip"), body, offered);

    // The signature was asked for with the same request as the file, and before it.
    const auto log = server->Log();
    // The full expected target, with password, file name and token. The loop keeps the last match.
    const QString signatureRequest =
        QStringLiteral("/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=update.zip.minisig&TToken=patcher-3-57");
    int at = -1;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (QString::fromStdString(log[i].target) == signatureRequest)
            at = static_cast<int>(i);
    // at > 0 also proves that at least one request, the information query, came before it.
    QVERIFY2(at > 0, "no signature request");
    // Without a signature the file itself is never asked for; otherwise it comes last.
    const bool bodyFetched = how != "missing" && how != "garbage";
    // Example: missing gives bodyFetched false, so the signature request must be the last one
    // logged. For good, at is below the last index, because the file request follows.
    QCOMPARE(at == static_cast<int>(log.size()) - 1, !bodyFetched);
    QCOMPARE(log[at].Header("User-Agent"), log.back().Header("User-Agent"));
    // The signature request must send a Referer, and the last request must send the same one.
    QVERIFY(log[at].Header("Referer") != "");
    QCOMPARE(log.back().Header("Referer"), log[at].Header("Referer"));

    // Exactly one box in every row, whether it asks to install or reports the failure.
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    if (memo.isEmpty()) {
        QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"));
        // Before answering, the user could read the verdict with key and signed comment.
        const QString verdict = QStringLiteral("Signatur gepr\u00fcft (Schl\u00fcssel ");
        // One visible text must hold both the verdict prefix and the exact signed trusted comment,
        // not merely each somewhere on the page.
        bool seen = false;
        for (const QString& text : shownWhileAsked)
            seen = seen || (text.contains(verdict) && text.contains(QStringLiteral("product:Vextorin version:4.6.0.3 file:update.zip")));
        QVERIFY2(seen, qPrintable(shownWhileAsked.join(QStringLiteral(" | "))));
        QTRY_COMPARE(fx.CallerRuns().size(), 1);
        QCOMPARE(fx.CallerRuns().first(), (QStringList{QStringLiteral("update.exe"), QStringLiteral("/silent")}));
        QVERIFY2(Memo().contains(verdict), qPrintable(Memo()));
        // Splitting on newline gives exactly three lines, so no extra line slipped in.
        QCOMPARE(Memo().split(QLatin1Char('\n')).size(), 3); // file name, size, signature
        QCOMPARE(ReadAll(DownloadFolder() + QStringLiteral("/daten/liesmich.txt")), QByteArray("Neu"));
        return;
    }
    // Refused like a failed download: nothing unpacked, started or kept; the reason is Memo1's
    // one line and stands on the visible page, already while the failure box is open.
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QCOMPARE(UDMessageSeam::calls()[0].kind, 2);
    QVERIFY2(shownWhileAsked.contains(memo), qPrintable(shownWhileAsked.join(QStringLiteral(" | "))));
    QVERIFY2(ShowsText(fx.wizard.get(), memo), qPrintable(VisibleTexts(fx.wizard.get()).join(QStringLiteral(" | "))));
    QCOMPARE(Memo(), memo);
    QCOMPARE(fx.EndProcessCalls(), 0);
    // Gives a wrongly started program time to leave its record before CallerRuns is checked.
    QTest::qWait(100);
    QVERIFY(fx.CallerRuns().isEmpty());
    // Neither the downloaded file nor anything unpacked from it remains.
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // After a refusal the wizard is left ready to finish.
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("Beenden"));
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
}

// The key file holds text that is no minisign key, and the signature is only an untrusted-comment
// line. Only the fixed start and end of the memo are compared, because the key file's path stands
// between them.
void SignedUpdateTest::unusableKeyFileRefusesEveryUpdate() {
    UDMessageSeam::setNextAnswer(mrOk);
    RunSigned(QStringLiteral("setup.exe"), "MZ update", "untrusted comment: x\n", "kein Schl\xfcssel\n");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QVERIFY2(Memo().startsWith(QStringLiteral("Die Schl\u00fcsseldatei ")), qPrintable(Memo()));
    QVERIFY2(Memo().endsWith(QStringLiteral(" ist unbrauchbar: das Update wird nicht verwendet.")), qPrintable(Memo()));
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A good signature leads to the save question, a bad one only to the failure box.
void SignedUpdateTest::refusedFilesAreNeverOfferedForSaving() {
    // Not an administrator: a good signature leads to the save question, a bad one never does.
    platform::SetAdministratorOverride(false);
    const std::string file = keys.Folder() + "/update.exe";
    QFile f(QString::fromStdString(file));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MZ update body");
    f.close();
    // Made once over "MZ update body" and served in both runs. The first run serves "bodz", one
    // byte off, so the signature fails there.
    const QByteArray signature = QByteArray::fromStdString(keys.SignUpdate("publisher", file, "4.6.0.3"));

    UDMessageSeam::setNextAnswer(mrOk);
    RunSigned(QStringLiteral("update.exe"), "MZ update bodz", signature);
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QVERIFY(TSaveDialog::Requests().isEmpty());

    // The test framework only calls cleanup and init around whole slots. Calling them here gives
    // the second run a fresh server and step, and the administrator override is set again for it.
    cleanup();
    init();
    platform::SetAdministratorOverride(false);
    UDMessageSeam::setNextAnswer(mrYes);
    const QString chosen = fx.Path(QStringLiteral("kopie.exe"));
    TSaveDialog::QueueResult(chosen);
    RunSigned(QStringLiteral("update.exe"), "MZ update body", signature);
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"));
    // The saved copy holds exactly the signed bytes.
    QCOMPARE(ReadAll(chosen), QByteArray("MZ update body"));
}

// The stored reply is a header line plus 40 KiB, but the server stalls after 20000 bytes. The
// client must stop reading at a signature's size instead of waiting.
void SignedUpdateTest::oversizedSignatureReplyIsNoSignature() {
    // A reply to the signature request that would go on and on (here it stalls after 20000
    // bytes) is cut at the size a signature can have, and counts as none.
    updserver::Faults stall;
    stall.stallAfter = 20000;
    server->SetFaults(stall);
    UDMessageSeam::setNextAnswer(mrOk);
    RunSigned(QStringLiteral("update.zip"), "PK update",
              "untrusted comment: x\n" + QByteArray(40 * 1024, 'A'));
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QCOMPARE(Memo(), kMissing);
    QVERIFY(ShowsText(fx.wizard.get(), kMissing));
    // The signature request is the last one logged, so the file itself was never asked for.
    QVERIFY(QString::fromStdString(server->Log().back().target).contains(QStringLiteral("update.zip.minisig")));
    // Hidden entries are listed too, so no partial or temporary file may remain.
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The stored signature is 4000 characters sent 8 bytes every 20 ms, which takes about 4000/8 × 20
// ms = 10 s. That leaves ample time to cancel mid-transfer.
void SignedUpdateTest::failedSignatureRequestTellsItsCause() {
    // The user cancels while the signature is on its way: that is what the page says, not that
    // the publisher signed nothing.
    fx.WriteFile(QStringLiteral("vextupdate.pub"), QByteArray::fromStdString(keys.PublicKeyText("publisher")));
    server->Put("primary", "files/update.zip.minisig", "untrusted comment: x\n" + std::string(4000, 'A'));
    updserver::Faults slow;
    slow.dripChunk = 8;
    slow.dripDelayMs = 20;
    // Polls every 10 ms until the last logged request is the .minisig and some bytes have arrived.
    // It then clicks SpeedButton1 once, stops and deletes itself, so the cancel lands inside the
    // signature request.
    auto* watch = new QTimer(this);
    watch->setInterval(10);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        const auto log = server->Log();
        if (log.empty() || log.back().target.find("update.zip.minisig") == std::string::npos ||
            fx.transfer->HTTP.BytesSoFar() == 0)
            return;
        watch->stop();
        watch->deleteLater();
        fx.transfer->SpeedButton1->click();
    });
    watch->start();
    UDMessageSeam::setNextAnswer(mrOk);
    // The drip is switched on only through the callback WalkToDownload takes, and cleared again
    // right after the walk.
    WalkToDownload(fx, *server, QStringLiteral("update.zip"), "PK update", QStringLiteral("4.6.0.3"),
                   [&] { server->SetFaults(slow); });
    server->SetFaults({});
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QVERIFY2(Memo().startsWith(QStringLiteral("Vom Benutzer abgebrochen (nach ")), qPrintable(Memo()));
    QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("Vom Benutzer abgebrochen (nach ")));
    // A cancelled request must not be reported as a missing signature.
    QVERIFY(!ShowsText(fx.wizard.get(), kMissing));
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_MAIN(SignedUpdateTest)
#include "test_signed_update.moc"
