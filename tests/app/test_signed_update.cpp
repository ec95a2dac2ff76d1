// Signed updates through the whole download step, with keys and signatures made by the real
// minisign command and served by the real stand-in server: what is installed, what is refused,
// what the memo says and what is left in the download folder.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/save_dialog.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "minisign_kit.h"
#include "platform/admin.h"
#include "server_fixture.h"
#include "tests/app/download_walk.h"
#include "tests/app/wizard_fixture.h"

using namespace vx;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kFailed = QStringLiteral("Der Download vom Server war nicht erfolgreich!");
const QString kMissing = QStringLiteral("Keine Signatur zum Update gefunden: das Update wird nicht verwendet.");
const QString kInvalid = QStringLiteral("Die Signatur des Updates ist ung\u00fcltig: das Update wird nicht verwendet.");
const QString kOtherKey =
    QStringLiteral("Das Update ist mit einem anderen Schl\u00fcssel signiert: das Update wird nicht verwendet.");

} // namespace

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

  private:
    // Serves `name` with `body` and, unless `signature` is null, "<name>.minisig"; walks to the
    // download page with vextupdate.pub of key "publisher" beside the program.
    void RunSigned(const QString& name, const QByteArray& body, const QByteArray& signature,
                   const QByteArray& keyFile = QByteArray());
    QString DownloadFolder() const { return fx.Path(QStringLiteral("tmp/vextorin")); }
    QString Memo() const { return fx.Find<QPlainTextEdit>("Memo1")->toPlainText(); }

    WizardFixture fx;
    std::unique_ptr<test::TestUpdateServer> server;
    test::MinisignKit keys;
};

void SignedUpdateTest::initTestCase() {
    keys.MakeKey("publisher");
    keys.MakeKey("stranger");
}

void SignedUpdateTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
}

void SignedUpdateTest::cleanup() {
    fx.EndStepTest();
    server.reset();
}

void SignedUpdateTest::RunSigned(const QString& name, const QByteArray& body, const QByteArray& signature,
                                 const QByteArray& keyFile) {
    fx.WriteFile(QStringLiteral("vextupdate.pub"),
                 keyFile.isNull() ? QByteArray::fromStdString(keys.PublicKeyText("publisher")) : keyFile);
    if (!signature.isNull())
        server->Put("primary", ("files/" + name + ".minisig").toStdString(), signature.toStdString());
    WalkToDownload(fx, *server, name, body);
}

void SignedUpdateTest::signatureDecidesTheInstall_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("memo"); // for a refusal; "" for a good signature
    QTest::newRow("good") << "good" << QString();
    QTest::newRow("legacy signature") << "legacy" << kInvalid;
    QTest::newRow("one flipped byte in the file") << "flipped" << kInvalid;
    QTest::newRow("another key") << "stranger" << kOtherKey;
    QTest::newRow("no signature on the server") << "missing" << kMissing;
    QTest::newRow("signature cut short") << "truncated" << kInvalid;
    QTest::newRow("garbage signature") << "garbage" << kMissing;
    QTest::newRow("trusted comment edited") << "edited" << kInvalid;
}

void SignedUpdateTest::signatureDecidesTheInstall() {
    QFETCH(QString, how);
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
    QByteArray signature = QByteArray::fromStdString(
        keys.Sign(how == "stranger" ? "stranger" : "publisher", file, sigFile, "", how == "legacy"));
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

    UDMessageSeam::setNextAnswer(how == "good" ? mrYes : mrOk);
    RunSigned(QStringLiteral("update.zip"), body, signature);

    // The signature was asked for with the same request as the file.
    const auto log = server->Log();
    QVERIFY(log.size() >= 2);
    QCOMPARE(QString::fromStdString(log.back().target),
             QStringLiteral("/updating/php/getupdatefile.php?Tpw=quilmar&Tfname=update.zip.minisig&TToken=patcher-3-57"));
    QCOMPARE(log.back().Header("User-Agent"), log[log.size() - 2].Header("User-Agent"));
    QCOMPARE(log.back().Header("Referer"), log[log.size() - 2].Header("Referer"));

    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    if (memo.isEmpty()) {
        QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"));
        QTRY_COMPARE(fx.CallerRuns().size(), 1);
        QCOMPARE(fx.CallerRuns().first(), (QStringList{QStringLiteral("update.exe"), QStringLiteral("/silent")}));
        QVERIFY2(Memo().contains(QStringLiteral("Signatur gepr\u00fcft (Schl\u00fcssel ")), qPrintable(Memo()));
        QVERIFY2(Memo().contains(QStringLiteral("file:update.zip")), qPrintable(Memo()));
        QCOMPARE(Memo().split(QLatin1Char('\n')).size(), 3); // file name, size, signature
        QCOMPARE(ReadAll(DownloadFolder() + QStringLiteral("/daten/liesmich.txt")), QByteArray("Neu"));
        return;
    }
    // Refused like a failed download: nothing unpacked, started or kept, the reason in one line.
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QCOMPARE(UDMessageSeam::calls()[0].kind, 2);
    QCOMPARE(Memo(), memo);
    QCOMPARE(fx.EndProcessCalls(), 0);
    QTest::qWait(100);
    QVERIFY(fx.CallerRuns().isEmpty());
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(fx.Button("fertigbtn")->text(), QStringLiteral("Beenden"));
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
}

void SignedUpdateTest::unusableKeyFileRefusesEveryUpdate() {
    UDMessageSeam::setNextAnswer(mrOk);
    RunSigned(QStringLiteral("setup.exe"), "MZ update", "untrusted comment: x\n", "kein Schl\xfcssel\n");
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QVERIFY2(Memo().startsWith(QStringLiteral("Die Schl\u00fcsseldatei ")), qPrintable(Memo()));
    QVERIFY2(Memo().endsWith(QStringLiteral(" ist unbrauchbar: das Update wird nicht verwendet.")), qPrintable(Memo()));
    QCOMPARE(QDir(DownloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void SignedUpdateTest::refusedFilesAreNeverOfferedForSaving() {
    // Not an administrator: a good signature leads to the save question, a bad one never does.
    platform::SetAdministratorOverride(false);
    const std::string file = keys.Folder() + "/update.exe";
    QFile f(QString::fromStdString(file));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MZ update body");
    f.close();
    const QByteArray signature = QByteArray::fromStdString(keys.Sign("publisher", file, file + ".minisig"));

    UDMessageSeam::setNextAnswer(mrOk);
    RunSigned(QStringLiteral("update.exe"), "MZ update bodz", signature);
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, kFailed);
    QVERIFY(TSaveDialog::Requests().isEmpty());

    cleanup();
    init();
    platform::SetAdministratorOverride(false);
    UDMessageSeam::setNextAnswer(mrYes);
    const QString chosen = fx.Path(QStringLiteral("kopie.exe"));
    TSaveDialog::QueueResult(chosen);
    RunSigned(QStringLiteral("update.exe"), "MZ update body", signature);
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"));
    QCOMPARE(ReadAll(chosen), QByteArray("MZ update body"));
}

QTEST_MAIN(SignedUpdateTest)
#include "test_signed_update.moc"
