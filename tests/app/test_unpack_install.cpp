// The installer of a zip update is started only from a complete unpack of this run: a
// leftover of an earlier run, an archive without the installer, a damaged member or a disk
// that fills up while the question is open all end in the error box with the cause on the page.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include "app/download_folder.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "server_fixture.h"
#include "tests/app/download_walk.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"

using namespace vx;

namespace {

QByteArray Noise(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(11);
    for (char& c : bytes)
        c = static_cast<char>(rng.generate());
    return bytes;
}

} // namespace

class UnpackInstallTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void incompleteUnpackStartsNothing_data();
    void incompleteUnpackStartsNothing();

  private:
    WizardFixture fx;
    std::unique_ptr<test::TestUpdateServer> server;
};

void UnpackInstallTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
}

void UnpackInstallTest::cleanup() {
    ::umount2(QFile::encodeName(fx.Path(QStringLiteral("tmp"))).constData(), MNT_DETACH);
    fx.EndStepTest();
    server.reset();
}

void UnpackInstallTest::incompleteUnpackStartsNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("installer of an earlier run, archive without one")
        << QStringLiteral("stale") << QStringLiteral("das Archiv enthält kein update.exe");
    QTest::newRow("damaged member")
        << QStringLiteral("damaged")
        << QStringLiteral("„liesmich.txt“: die Datei im Archiv ist beschädigt");
    QTest::newRow("disk fills up while the question is open")
        << QStringLiteral("full")
        << QStringLiteral("„grafik.bin“: die Datei kann nicht geschrieben werden (kein Platz mehr "
                          "auf dem Datenträger)");
}

void UnpackInstallTest::incompleteUnpackStartsNothing() {
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    const QByteArray installer = ReadAll(QStringLiteral(VX_RECORD_ARGS));
    const QString tmp = fx.Path(QStringLiteral("tmp"));
    QByteArray body;
    if (fault == QStringLiteral("stale")) {
        // An earlier run left its unpacked installer in the private download folder.
        const DownloadFolder earlier = PrepareDownloadFolder(tmp.toStdString() + "/");
        QFile stale(QString::fromStdString(earlier.path) + QStringLiteral("update.exe"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(installer);
        stale.close();
        stale.setPermissions(stale.permissions() | QFile::ExeOwner);
        body = fx.MakeZip({{QStringLiteral("liesmich.txt"), "Neu in 4.6"}});
    } else if (fault == QStringLiteral("damaged")) {
        const QByteArray text = Noise(4096); // stored as it is: it does not shrink
        body = fx.MakeZip(
            {{QStringLiteral("update.exe"), installer}, {QStringLiteral("liesmich.txt"), text}});
        const qsizetype at = body.indexOf(text);
        QVERIFY(at > 0);
        body[at + 1000] = static_cast<char>(body[at + 1000] ^ 0x40);
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        QVERIFY(::mount("tmpfs", QFile::encodeName(tmp).constData(), "tmpfs", 0, "size=1m") == 0);
        body = fx.MakeZip({{QStringLiteral("update.exe"), installer},
                           {QStringLiteral("grafik.bin"), QByteArray(3 << 20, 'g')}});
        QVERIFY(body.size() < 512 * 1024);
    }

    UDMessageSeam::setNextAnswer(mrYes);
    UDMessageSeam::setNextAnswer(mrOk);
    QStringList shownWithError;
    UDMessageSeam::setWhileAsked([&](const UDMessageCall& call) {
        if (call.kind == 3 && fault == QStringLiteral("full")) {
            // Another user fills the shared temporary file system meanwhile.
            QFile filler(tmp + QStringLiteral("/filler"));
            if (filler.open(QIODevice::WriteOnly))
                while (filler.write(QByteArray(64 * 1024, 'f')) > 0 && filler.flush()) {
                }
            filler.close();
            QFile::remove(tmp +
                          QStringLiteral("/filler")); // room for the archive, not for its members
            QFile small(tmp + QStringLiteral("/filler"));
            if (small.open(QIODevice::WriteOnly))
                small.write(QByteArray(512 * 1024, 'f'));
        }
        if (call.kind == 0)
            shownWithError = VisibleTexts(fx.wizard.get());
    });
    WalkToDownload(fx, *server, QStringLiteral("update.zip"), body);

    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{2});
    QCOMPARE(UDMessageSeam::calls()[1].msg, QStringLiteral("Es ist ein Fehler aufgetreten"));
    QTest::qWait(200); // a started program would have written its record by now
    QVERIFY(fx.CallerRuns().isEmpty());
    QCOMPARE(fx.EndProcessCalls(), 0);
    const QString line =
        QStringLiteral("Entpacken fehlgeschlagen, das Update wird nicht installiert: ") + cause;
    QVERIFY2(shownWithError.filter(line).size() == 1,
             qPrintable(shownWithError.join(QStringLiteral(" | "))));
    QVERIFY(ShowsText(fx.wizard.get(), line)); // and it stays there
}

QTEST_MAIN(UnpackInstallTest)
#include "test_unpack_install.moc"
