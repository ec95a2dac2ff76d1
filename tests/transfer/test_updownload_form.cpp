// The transfer window on the offscreen platform against the in-process update server.
#include "tests/transfer/event_counter.h"
#include "server_fixture.h"
#include "tinyproxy_fixture.h"
#include "settings/errors.h"
#include "transfer/proxy_info.h"
#include "transfer/updownload_form.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vx;
using vx::test::ReadFile;
using vx::test::WriteFile;
using vx::updserver::Faults;
namespace fs = std::filesystem;

namespace {

// The User-Agent that downloads send; checked in the server log after DownloadFile.
const char* const kFirefox =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en; rv:1.8.1.11) Gecko/20071127 Firefox/2.0.0.11";

} // namespace

// QtTest calls init before and cleanup after each private slot, so every test gets a new server,
// scratch folder and window.
class TestUpDownLoadForm : public QObject {
    Q_OBJECT

    std::unique_ptr<vx::test::TestUpdateServer> server;
    std::unique_ptr<vx::test::ScratchDir> dir;
    std::unique_ptr<TUpDownLoadForm> form;

    // Builds the download URL from "name;value" pairs holding the password and token the server
    // accepts, so only the file name varies.
    std::string FileUrl(const std::string& name) const {
        return TUpDownLoadForm::BuildRequestUrl(
            server->PrimaryBase() + "getupdatefile.php",
            {"Tpw;quilmar", "Tfname;" + name, "TToken;patcher-3-57"});
    }
    // Asks the primary channel's lookforupdate.php through the form; by default the server answers
    // "update.exe;14;".
    std::string Query() {
        return form->QueryText(server->PrimaryBase() + "lookforupdate.php", {"Tpw;quilmar"});
    }

  private slots:
    // Under the German locale the progress label groups thousands with dots, e.g. "1.000.000", as
    // later checks expect.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void init() {
        server = std::make_unique<vx::test::TestUpdateServer>();
        dir = std::make_unique<vx::test::ScratchDir>();
        // CurrentProxy is process-wide, so without this reset a proxy loaded by an earlier test
        // would still be in place when windowLayout compares it with the defaults.
        CurrentProxy() = TProxyInfo{}; // as at process start: the window sets the defaults
        form = std::make_unique<TUpDownLoadForm>();
    }

    // Destroys in the reverse order of init, the window first.
    void cleanup() {
        form.reset();
        dir.reset();
        server.reset();
    }

    // Checks texts and fixed pixel geometry; with VX_GRAB set it also fills in a sample progress
    // and saves a picture of the window to the named file.
    void windowLayout() {
        QCOMPARE(form->windowTitle(), QString("Download"));
        QCOMPARE(CurrentProxy(), DefaultProxy());
        QCOMPARE(form->FortschrittLbl->text(), QString("--"));
        QCOMPARE(form->ProgressBar1->geometry(), QRect(12, 28, 433, 29));
        QCOMPARE(form->SpeedButton1->text(), QString("Abbrechen"));
        QCOMPARE(form->SpeedButton1->geometry(), QRect(176, 60, 121, 33));
        QCOMPARE(form->progressPnl->height(), 97);
        QCOMPARE(form->progressPnl->palette().color(QPalette::Window), QColor(0xF3, 0xF3, 0xF3));
        QVERIFY(form->findChild<QLabel*>("FortschrittLbl"));
        if (qEnvironmentVariableIsSet("VX_GRAB")) {
            form->FortschrittLbl->setText(
                QString::fromUtf8("\xC3\x9C" "bertragen:    734.003 von  1.048.576"));
            form->ProgressBar1->setValue(70);
            form->show();
            form->grab().save(qEnvironmentVariable("VX_GRAB"));
        }
    }

    // Each row stores reply as update.txt and gives the text QueryText must return: lone LF or CR
    // become CRLF, a missing final line end is added, empty stays empty, and the cp1252 row's high
    // bytes come back as UTF-8.
    void queryTextLineEnds_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("want");
        QTest::newRow("lone LF") << QByteArray("a.exe;12;\nx") << QByteArray("a.exe;12;\r\nx\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("cp1252") << QByteArray("Gr\xF6\xDF" "e") << QByteArray("Gr\xC3\xB6\xC3\x9F" "e\r\n");
    }
    void queryTextLineEnds() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, want);
        server->Put("primary", "update.txt", reply.toStdString());
        QCOMPARE(QByteArray::fromStdString(Query()), want);
        // The query must leave no override cursor behind.
        QVERIFY(!QGuiApplication::overrideCursor());
        const auto log = server->Log();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log[0].target, std::string("/updating/php/lookforupdate.php?Tpw=quilmar"));
        // The query sends a fixed Content-Type and User-Agent, which differ from those sent by
        // downloads.
        QCOMPARE(log[0].Header("Content-Type"), std::string("text"));
        QCOMPARE(log[0].Header("User-Agent"), std::string("Mozilla/3.0 (compatible; Indy Library)"));
    }

    // Each failure here, whether HTTP error status, unfollowed redirect or refused connection,
    // gives empty text instead of an exception.
    void queryTextFailuresGiveEmptyText() {
        Faults f;
        for (int status : {404, 500}) {
            f.status = status;
            server->SetFaults(f);
            QCOMPARE(Query(), std::string());
        }
        f = {};
        f.redirects = 1; // not followed before the first download
        server->SetFaults(f);
        QCOMPARE(Query(), std::string());
        server->SetFaults({});
        // FreePort gives a port nothing listens on, so the connection is refused.
        const std::string refused = "http://127.0.0.1:" + std::to_string(vx::test::FreePort()) + "/";
        QCOMPARE(form->QueryText(refused, {"Tpw;x"}), std::string());
        QVERIFY(!QGuiApplication::overrideCursor());
        // After all those failures the same form still gets the normal reply, with CRLF added.
        QCOMPARE(Query(), std::string("update.exe;14;\r\n"));
    }

    void queryTextBadProxyPortFailsBeforeSending() {
        // "31x" is not a whole number, so Query throws ConversionError before any request reaches
        // the server.
        form->LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1", "proxyport=31x"});
        QVERIFY_THROWS_EXCEPTION(ConversionError, Query());
        // The second call only exists to check the German message text; the macro above checks
        // just the type.
        try {
            Query();
        } catch (const ConversionError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("'31x' ist kein gültiger Integerwert"));
        }
        QVERIFY(server->Log().empty());
        QVERIFY(!QGuiApplication::overrideCursor());

        // Another client gets port 1028 instead of an error.
        HttpClient other;
        // The same bad settings applied to a separate client do not throw; that client gets port
        // 1028.
        form->ApplyProxySettings(other);
        QCOMPARE(other.Settings().proxyServer, std::string("127.0.0.1"));
        QCOMPARE(other.Settings().proxyPort, 1028L);
    }

    void queryTextThroughTinyproxy() {
        // A local proxy demanding these credentials; the Via header naming vxproxy proves a
        // request passed through it.
        vx::test::TinyProxy proxy("vxuser", "s3cret-pw");
        proxy.Start();
        const std::string port = std::to_string(proxy.Port());
        form->LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1", "proxyport=" + port,
                                 "authneeded=1", "authname=vxuser", "authpw=s3cret-pw"});
        QCOMPARE(Query(), std::string("update.exe;14;\r\n"));
        QVERIFY(server->Log().back().Header("Via").find("vxproxy") != std::string::npos);

        form->LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1", "proxyport=" + port,
                                 "authneeded=1", "authname=vxuser", "authpw=wrong"});
        // With the wrong password the proxy refuses, the query gives empty text, and the server
        // log stays at one entry.
        QCOMPARE(Query(), std::string());
        // Switching authentication off keeps the last credentials on the client.
        form->LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1", "proxyport=" + port});
        QCOMPARE(Query(), std::string());
        QCOMPARE(server->Log().size(), size_t(1));

        // Empty settings switch the proxy off; the request goes direct and carries no Via header.
        form->LoadProxySettings({});
        QCOMPARE(Query(), std::string("update.exe;14;\r\n"));
        QCOMPARE(server->Log().back().Header("Via"), std::string());

        form->LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1", "proxyport=" + port,
                                 "authneeded=1", "authname=vxuser", "authpw=s3cret-pw"});
        // With the proxy still configured but stopped, the query gives empty text instead of going
        // direct.
        proxy.Stop();
        QCOMPARE(Query(), std::string());
    }

    // Size 0 means unknown: any length passes, even an empty body, the progress window is never
    // shown and the label stays "--".
    void downloadUnknownSize() {
        EventCounter shows(form.get(), QEvent::Show);
        for (const std::string& body : {std::string("MZ update body"), std::string()}) {
            server->Put("primary", "files/update.exe", body);
            const std::string dest = *dir / "update.exe";
            QVERIFY(form->DownloadFile(FileUrl("update.exe"), dest, 0, 1));
            QCOMPARE(ReadFile(dest), body);
            // The body is written to temp.fil beside the destination, which must be gone after
            // success.
            QVERIFY(!fs::exists(*dir / "temp.fil"));
        }
        QCOMPARE(shows.count, 0);
        QCOMPARE(form->FortschrittLbl->text(), QString("--"));
        const auto log = server->Log();
        // Downloads send the browser User-Agent and the server's own root as Referer.
        QCOMPARE(log.back().Header("User-Agent"), std::string(kFirefox));
        QCOMPARE(log.back().Header("Referer"), server->Host() + "/");
    }

    // Expecting 15 bytes where 14 arrive makes DownloadFile return false, yet the body still lands
    // in the destination, the label reads 14 of 15 and the window ends hidden.
    void downloadSizeMismatchKeepsBody() {
        const std::string dest = *dir / "update.exe";
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), dest, 15, 1));
        QCOMPARE(ReadFile(dest), std::string("MZ update body"));
        QCOMPARE(form->FortschrittLbl->text(),
                 QString::fromUtf8("Übertragen:         14 von         15"));
        QVERIFY(!fs::exists(*dir / "temp.fil"));
        QVERIFY(!form->isVisible());

        QVERIFY(form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        QCOMPARE(form->FortschrittLbl->text(),
                 QString::fromUtf8("Übertragen:         14 von         14"));
    }

    // temp.fil is planted as a link to outside.txt; the download must remove the link instead of
    // writing through it, so outside.txt still reads "keep".
    void downloadRemovesLeftoverAndNeverFollowsIt() {
        const std::string outside = *dir / "outside.txt";
        WriteFile(outside, "keep");
        fs::create_directories(*dir / "dl");
        fs::create_symlink(outside, *dir / "dl/temp.fil");
        const std::string dest = *dir / "dl/update.exe";
        QVERIFY(form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        QCOMPARE(ReadFile(dest), std::string("MZ update body"));
        QCOMPARE(ReadFile(outside), std::string("keep"));
        QVERIFY(!fs::exists(*dir / "dl/temp.fil"));
        QVERIFY(!fs::is_symlink(*dir / "dl/temp.fil"));
    }

    void downloadShortUrlTouchesNothing() {
        WriteFile(*dir / "temp.fil", "old");
        QVERIFY(!form->DownloadFile("http://", *dir / "update.exe", 5, 1));
        QCOMPARE(ReadFile(*dir / "temp.fil"), std::string("old"));
        QVERIFY(!fs::exists(*dir / "update.exe"));
        QVERIFY(server->Log().empty());
    }

    // A 404 and a body cut after 5 bytes both fail, keep the previous destination content and
    // remove temp.fil.
    void downloadFailuresLeaveDestinationAlone() {
        const std::string dest = *dir / "update.exe";
        WriteFile(dest, "previous");
        Faults f;
        f.status = 404;
        server->SetFaults(f);
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        f = {};
        f.truncateAfter = 5;
        server->SetFaults(f);
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), dest, 0, 1));
        QCOMPARE(ReadFile(dest), std::string("previous"));
        QVERIFY(!fs::exists(*dir / "temp.fil")); // a failed download leaves no partial body
        form->hide();

        // A destination that cannot be created: the body does not stay behind in temp.fil.
        server->SetFaults({});
        fs::create_directories(*dir / "busy/inner");
        // The destination is a non-empty folder, so the final move fails; the folder and its
        // content must survive and temp.fil must still be removed.
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), *dir / "busy", 0, 1));
        QVERIFY(!fs::exists(*dir / "temp.fil"));
        QVERIFY(fs::is_directory(*dir / "busy/inner"));
    }

    // temp.fil cannot be created because its folder is missing, so DownloadFile throws FileError
    // naming the temp path before any request is sent.
    void downloadTempFileNotCreatable() {
        const std::string dest = *dir / "missing/update.exe";
        QVERIFY_THROWS_EXCEPTION(FileError, form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        try {
            form->DownloadFile(FileUrl("update.exe"), dest, 14, 1);
        } catch (const FileError& e) {
            QCOMPARE(std::string(e.what()),
                     "Datei " + (*dir / "missing/temp.fil") + " kann nicht erstellt werden");
        }
        QVERIFY(server->Log().empty());
    }

    void downloadRedirectsAndLaterQueries() {
        const std::string dest = *dir / "update.exe";
        Faults f;
        f.redirects = 5;
        server->SetFaults(f);
        // Five redirects are followed and six fail, so the download follows at most five.
        QVERIFY(form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        f.redirects = 6;
        server->SetFaults(f);
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), dest, 14, 1));
        form->hide();

        // The download's settings stay on the client: redirects on, Firefox, its Referer.
        f.redirects = 2;
        // Two redirects now give three log entries for one query, although the query followed none
        // before the first download; the first entry carries the download's headers.
        server->SetFaults(f);
        server->Server().ClearLog();
        QCOMPARE(Query(), std::string("update.exe;14;\r\n"));
        const auto log = server->Log();
        QCOMPARE(log.size(), size_t(3));
        QCOMPARE(log.front().Header("User-Agent"), std::string(kFirefox));
        QCOMPARE(log.front().Header("Referer"), server->Host() + "/");
    }

    // An endless body with a known size of 1000000: reading stops after passing that size, within
    // 1 MiB more, and the oversized body is still left at the destination while the call returns
    // false.
    void downloadEndlessBodyStopsAtKnownSize() {
        Faults f;
        f.endless = true;
        server->SetFaults(f);
        const std::string dest = *dir / "update.exe";
        QVERIFY(!form->DownloadFile(FileUrl("update.exe"), dest, 1000000, 1));
        const auto size = fs::file_size(dest);
        QVERIFY(size > 1000000 && size < 1000000 + 1024 * 1024);
        QVERIFY(!fs::exists(*dir / "temp.fil"));
        QVERIFY(form->FortschrittLbl->text().endsWith(QString::fromUtf8("von  1.000.000")));
    }

    // The server stalls after 300 KiB of a 1 MiB file; a cancel click sent 400 ms in must end
    // DownloadFile within 200 ms, hide the window and leave no destination file.
    void cancelClickEndsStalledDownload() {
        server->Put("primary", "files/big.bin", std::string(1 << 20, 'b'));
        Faults f;
        f.stallAfter = 300 * 1024;
        server->SetFaults(f);
        QElapsedTimer clickedAt;
        // The timer can only fire while DownloadFile runs the event loop, so a started clickedAt
        // shows that events were handled during the stall.
        QTimer::singleShot(400, form.get(), [&] {
            clickedAt.start();
            QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        });
        const bool ok = form->DownloadFile(FileUrl("big.bin"), *dir / "big.bin", 1 << 20, 1);
        QVERIFY(clickedAt.isValid());
        const qint64 afterClick = clickedAt.elapsed();
        QVERIFY(!ok);
        QVERIFY2(afterClick < 200, QByteArray::number(afterClick));
        QVERIFY(!form->isVisible());
        QVERIFY(!fs::exists(*dir / "big.bin"));
    }

    // The panel, moved into another window, must keep repainting and updating its label while 200
    // kB drip in 1000-byte chunks every 4 ms.
    void slowDownloadKeepsPaintingOnABorrowedPanel() {
        // The host window borrows the panel as the wizard does during a download.
        QWidget host;
        host.resize(612, 377);
        form->progressPnl->setParent(&host);
        form->progressPnl->move(0, 200);
        form->progressPnl->show();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        server->Put("primary", "files/slow.bin", std::string(200 * 1000, 's'));
        Faults f;
        f.dripChunk = 1000;
        f.dripDelayMs = 4;
        server->SetFaults(f);
        EventCounter paints(form->ProgressBar1, QEvent::Paint);
        QStringList labels;
        QTimer tick;
        // Keeps each distinct label text seen every 20 ms; three or more show the label changed
        // during the transfer, not only at its end.
        connect(&tick, &QTimer::timeout, [&] {
            if (labels.isEmpty() || labels.back() != form->FortschrittLbl->text())
                labels << form->FortschrittLbl->text();
        });
        tick.start(20);
        QVERIFY(form->DownloadFile(FileUrl("slow.bin"), *dir / "slow.bin", 200000, 1));
        tick.stop();
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(" | ")));
        QVERIFY2(paints.count >= 3, QByteArray::number(paints.count));
        QCOMPARE(form->progressPnl->parentWidget(), &host);

        // Puts the panel back in the form at the top-left, full width and 97 pixels high.
        form->ReattachProgressPanel();
        QCOMPARE(form->progressPnl->parentWidget(), form.get());
        QCOMPARE(form->progressPnl->geometry(), QRect(0, 0, form->width(), 97));
    }
};

QTEST_MAIN(TestUpDownLoadForm)
#include "test_updownload_form.moc"
