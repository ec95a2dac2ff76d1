// The network fault table: the transfer window's text query and download against a server
// that misbehaves in one way per row. Each row states the result, the files left in its own
// download folder (nothing may appear beside it) and prints the time the call took to return.
#include "tests/transfer/event_counter.h"
#include "raw_reply.h"
#include "server_fixture.h"
#include "tinyproxy_fixture.h"
#include "transfer/body_limits.h"
#include "transfer/proxy_info.h"
#include "transfer/updownload_form.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <map>
#include <memory>

using namespace vx;
using vx::updserver::Faults;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
const std::string kBody = "MZ update body"; // files/update.exe of the test server

enum class Call { Query, Download };
// How the request travels: straight to the update server, to a raw HTTP/1.0 responder, through
// a real tinyproxy given a wrong password, or through the update server standing in for a proxy.
enum class Via { Server, Http10Server, ProxyWithWrongPassword, StandInProxy };

// Files left in the download folder: name -> allowed size range.
struct FileSize {
    std::int64_t min, max;
};
using Files = std::map<std::string, FileSize>;
FileSize Exactly(std::int64_t n) {
    return {n, n};
}

struct Row {
    const char* name;
    Call call;
    Faults faults;
    std::int32_t expectedSize = 0; // download only
    Via via = Via::Server;
    std::string body = kBody; // what the server holds as update file and question reply
    int cancelAfterMs = 0;    // click Abbrechen (download) or abort (query) after this long
    bool ok = false;          // download: the result
    std::string text;         // query: the text returned
    Files files;              // download: what stays in the download folder
    long status = -1;         // when >= 0: the HTTP status the client saw last (0: none)
};

Faults With(void (*set)(Faults&)) {
    Faults f;
    set(f);
    return f;
}

std::vector<Row> Table() {
    const Files none;
    const Files whole{{"update.exe", Exactly(14)}};
    const std::int64_t chunkSlack = kMiB; // the last chunk may pass the limit before the stop
    std::vector<Row> rows;
    auto add = [&rows](Row r) { rows.push_back(std::move(r)); };
    // A row that also names the status the client saw last.
    auto withStatus = [](long status, Row r) {
        r.status = status;
        return r;
    };

    // clang-format off
    add({"redirect loop", Call::Download, With([](Faults& f) { f.redirectTo = "SELF"; }), 14, Via::Server, kBody, 0, false, "", none});
    add({"5 chained redirects", Call::Download, With([](Faults& f) { f.redirects = 5; }), 14, Via::Server, kBody, 0, true, "", whole});
    add({"6 chained redirects", Call::Download, With([](Faults& f) { f.redirects = 6; }), 14, Via::Server, kBody, 0, false, "", none});
    add({"redirect to ftp://", Call::Download, With([](Faults& f) { f.redirectTo = "ftp://127.0.0.1/update.exe"; }), 14, Via::Server, kBody, 0, false, "", none});
    add({"redirect to file://", Call::Download, With([](Faults& f) { f.redirectTo = "file:///etc/hostname"; }), 0, Via::Server, kBody, 0, false, "", none});
    add({"endless body without length", Call::Download, With([](Faults& f) { f.endless = true; }), 14, Via::Server, kBody, 0, false, "", {{"update.exe", {15, 14 + chunkSlack}}}});
    add({"endless body with length", Call::Download, With([](Faults& f) { f.endless = true; f.endlessLength = std::int64_t{1} << 40; }), 14, Via::Server, kBody, 0, false, "", {{"update.exe", {15, 14 + chunkSlack}}}});
    add({"endless body, expected size 0", Call::Download, With([](Faults& f) { f.endless = true; }), 0, Via::Server, kBody, 0, false, "", {{"update.exe", {kLargestAnnouncedSize + 1, kLargestAnnouncedSize + chunkSlack}}}});
    add({"body longer than its length", Call::Download, With([](Faults& f) { f.overrunBytes = kMiB; }), 14, Via::Server, kBody, 0, true, "", whole});
    add({"body longer than the expected size", Call::Download, With([](Faults& f) { f.extraBytes = 10; }), 14, Via::Server, kBody, 0, false, "", {{"update.exe", Exactly(24)}}});
    add(withStatus(0, {"server never answers", Call::Download, With([](Faults& f) { f.neverAnswer = true; }), 14, Via::Server, kBody, 300, false, "", none}));
    add({"stall mid-body", Call::Download, With([](Faults& f) { f.stallAfter = 300 * 1024; }), static_cast<std::int32_t>(kMiB), Via::Server, std::string(kMiB, 'b'), 400, false, "", none});
    add({"1 MiB header line", Call::Download, With([](Faults& f) { f.headerBytes = kMiB; }), 14, Via::Server, kBody, 0, false, "", none});
    add(withStatus(401, {"proxy refuses the password (tinyproxy)", Call::Download, Faults{}, 14, Via::ProxyWithWrongPassword, kBody, 0, false, "", none}));
    add(withStatus(407, {"407 from the proxy", Call::Download, With([](Faults& f) { f.status = 407; }), 14, Via::StandInProxy, kBody, 0, false, "", none}));
    add({"HTTP/1.0 without length", Call::Download, Faults{}, 14, Via::Http10Server, kBody, 0, true, "", whole});
    add(withStatus(500, {"500 with body", Call::Download, With([](Faults& f) { f.status = 500; }), 14, Via::Server, kBody, 0, false, "", none}));
    add({"empty 200, no expected size", Call::Download, Faults{}, 0, Via::Server, "", 0, true, "", {{"update.exe", Exactly(0)}}});
    add({"empty 200, expected size 14", Call::Download, Faults{}, 14, Via::Server, "", 0, false, "", {{"update.exe", Exactly(0)}}});

    add({"query: reply of 1 MiB", Call::Query, Faults{}, 0, Via::Server, std::string(kMiB, 'q'), 0, false, std::string(kMiB, 'q') + "\r\n", none});
    add({"query: reply of 1 MiB + 1", Call::Query, Faults{}, 0, Via::Server, std::string(kMiB + 1, 'q'), 0, false, "", none});
    add({"query: endless body without length", Call::Query, With([](Faults& f) { f.endless = true; }), 0, Via::Server, kBody, 0, false, "", none});
    add({"query: endless body with length", Call::Query, With([](Faults& f) { f.endless = true; f.endlessLength = std::int64_t{1} << 40; }), 0, Via::Server, kBody, 0, false, "", none});
    add({"query: body longer than its length", Call::Query, With([](Faults& f) { f.overrunBytes = kMiB; }), 0, Via::Server, "a.exe;1;", 0, false, "a.exe;1;\r\n", none});
    add(withStatus(0, {"query: server never answers", Call::Query, With([](Faults& f) { f.neverAnswer = true; }), 0, Via::Server, kBody, 300, false, "", none}));
    add({"query: stall mid-body", Call::Query, With([](Faults& f) { f.stallAfter = 4; }), 0, Via::Server, kBody, 300, false, "", none});
    add({"query: 1 MiB header line", Call::Query, With([](Faults& f) { f.headerBytes = kMiB; }), 0, Via::Server, kBody, 0, false, "", none});
    add(withStatus(401, {"query: proxy refuses the password (tinyproxy)", Call::Query, Faults{}, 0, Via::ProxyWithWrongPassword, kBody, 0, false, "", none}));
    add(withStatus(407, {"query: 407 from the proxy", Call::Query, With([](Faults& f) { f.status = 407; }), 0, Via::StandInProxy, kBody, 0, false, "", none}));
    add({"query: HTTP/1.0 without length", Call::Query, Faults{}, 0, Via::Http10Server, "a.exe;1;", 0, false, "a.exe;1;\r\n", none});
    add(withStatus(500, {"query: 500 with body", Call::Query, With([](Faults& f) { f.status = 500; }), 0, Via::Server, kBody, 0, false, "", none}));
    add({"query: empty 200", Call::Query, Faults{}, 0, Via::Server, "", 0, false, "", none});
    // clang-format on
    return rows;
}

// Every file below `folder` (recursively), with its size; links are listed, never followed.
Files Listing(const std::string& folder) {
    Files out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), folder).string();
        const bool regular = it->is_regular_file() && !it->is_symlink();
        const std::int64_t size = regular ? static_cast<std::int64_t>(it->file_size()) : -1;
        out[rel] = Exactly(size);
    }
    return out;
}

QString Describe(const Files& files) {
    QStringList parts;
    for (const auto& [name, size] : files)
        parts << QString::fromStdString(name) + QLatin1Char(':') + QString::number(size.min);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(' '));
}

} // namespace

class TestFaultTable : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void faultTable_data() {
        QTest::addColumn<int>("index");
        const std::vector<Row> rows = Table();
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << static_cast<int>(i);
    }

    void faultTable() {
        QFETCH(int, index);
        const Row row = Table()[static_cast<std::size_t>(index)];
        vx::test::TestUpdateServer server;
        vx::test::ScratchDir scratch;
        const std::string folder = scratch / "dl";
        fs::create_directories(folder);
        // The endless row really writes up to 2 GiB: only where the disk has room for it.
        for (const auto& [name, size] : row.files)
            if (size.max > 512 * kMiB && fs::space(folder).available < static_cast<std::uintmax_t>(2 * size.max))
                QSKIP("not enough free disk space for a 2 GiB body");
        CurrentProxy() = TProxyInfo{};
        TUpDownLoadForm form;

        server.Put("primary", "files/update.exe", row.body);
        server.Put("primary", "update.txt", row.body);
        const std::string fileUrl = TUpDownLoadForm::BuildRequestUrl(
            server.PrimaryBase() + "getupdatefile.php",
            {"Tpw;quilmar", "Tfname;update.exe", "TToken;patcher-3-57"});
        std::string base = server.PrimaryBase();
        Faults faults = row.faults;
        if (faults.redirectTo == "SELF")
            faults.redirectTo = row.call == Call::Download ? fileUrl : base + "lookforupdate.php";
        server.SetFaults(faults);

        std::unique_ptr<updserver::RawReplyServer> raw;
        if (row.via == Via::Http10Server) {
            raw = std::make_unique<updserver::RawReplyServer>(
                "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + row.body);
            QVERIFY(raw->Start());
            base = raw->BaseUrl() + "/updating/php/";
        }
        std::unique_ptr<vx::test::TinyProxy> proxy;
        if (row.via == Via::ProxyWithWrongPassword) {
            proxy = std::make_unique<vx::test::TinyProxy>("vxuser", "s3cret-pw");
            proxy->Start();
            form.LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1",
                                    "proxyport=" + std::to_string(proxy->Port()), "authneeded=1",
                                    "authname=vxuser", "authpw=wrong"});
            // A download finds the proxy on the client, where the update-file question put it.
            form.ApplyProxySettings(form.HTTP);
        }
        if (row.via == Via::StandInProxy) {
            form.LoadProxySettings({"useproxy=1", "proxyname=127.0.0.1",
                                    "proxyport=" + std::to_string(server.Port()), "authneeded=1",
                                    "authname=vxuser", "authpw=s3cret-pw"});
            form.ApplyProxySettings(form.HTTP);
        }
        const std::string url = row.via == Via::Http10Server && row.call == Call::Download
                                    ? raw->BaseUrl() + "/updating/php/getupdatefile.php"
                                    : fileUrl;

        // A cancel row: the window keeps painting while it waits, and the cancel returns fast.
        EventCounter paints(form.ProgressBar1, QEvent::Paint);
        QTimer repaint;
        connect(&repaint, &QTimer::timeout, form.ProgressBar1,
                [&] { form.ProgressBar1->update(); });
        QElapsedTimer cancelledAt;
        if (row.cancelAfterMs > 0) {
            repaint.start(20);
            QTimer::singleShot(row.cancelAfterMs, &form, [&] {
                cancelledAt.start();
                if (row.call == Call::Download)
                    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
                else
                    form.HTTP.Abort(); // as the wizard's Abbrechen does during the question
            });
        }

        QElapsedTimer took;
        took.start();
        bool ok = false;
        std::string text;
        if (row.call == Call::Download)
            ok = form.DownloadFile(url, folder + "/update.exe", row.expectedSize, 1);
        else
            text = form.QueryText(base + "lookforupdate.php", {"Tpw;quilmar"});
        const qint64 ms = took.elapsed();
        const qint64 afterCancel = cancelledAt.isValid() ? cancelledAt.elapsed() : -1;
        repaint.stop();

        const Files left = Listing(folder);
        // One line per row: result | files left | time to return.
        QString result = QString::fromLatin1(ok ? "true" : "false");
        if (row.call == Call::Query) {
            result = QString::fromStdString(text.substr(0, 12))
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
            result = QStringLiteral("\"%1%2\" (%3 bytes)")
                         .arg(result, text.size() > 12 ? QStringLiteral("...") : QString())
                         .arg(text.size());
        }
        QString cancel;
        if (afterCancel >= 0)
            cancel = QStringLiteral(", %1 ms after cancel, %2 paints")
                         .arg(afterCancel)
                         .arg(paints.count);
        qInfo().noquote() << QStringLiteral("| %1 | %2 | %3 ms | status %4%5")
                                 .arg(result, Describe(left))
                                 .arg(ms)
                                 .arg(form.HTTP.LastStatus())
                                 .arg(cancel);

        if (row.call == Call::Download)
            QCOMPARE(ok, row.ok);
        else
            QCOMPARE(text, row.text);
        // Nothing beside the download folder, and in it exactly the files the row names.
        QCOMPARE(Listing(scratch.Path()).size(), left.size() + 1);
        QCOMPARE(left.size(), row.files.size());
        for (const auto& [name, size] : row.files) {
            const auto it = left.find(name);
            QVERIFY2(it != left.end(), name.c_str());
            QVERIFY2(it->second.min >= size.min && it->second.min <= size.max,
                     qPrintable(QStringLiteral("%1 has %2 bytes")
                                    .arg(QString::fromStdString(name))
                                    .arg(it->second.min)));
        }
        if (row.ok && row.call == Call::Download)
            QCOMPARE(vx::test::ReadFile(folder + "/update.exe"), row.body);
        QVERIFY(!QGuiApplication::overrideCursor());
        if (row.cancelAfterMs > 0) {
            // The requirement is 200 ms; a return takes a few milliseconds when measured.
            QVERIFY2(afterCancel >= 0 && afterCancel < 200, QByteArray::number(afterCancel));
            QVERIFY(!form.isVisible());
            if (row.call == Call::Download) // the shown window painted while it waited (a dozen
                                            // times when measured; any repaint shows it is not frozen)
                QVERIFY2(paints.count >= 1, QByteArray::number(paints.count));
        }
        if (row.status >= 0)
            QCOMPARE(form.HTTP.LastStatus(), row.status);
        if (raw)
            QCOMPARE(raw->Answered(), 1);
        if (row.via == Via::StandInProxy) { // the request really went out in proxy form
            const auto log = server.Log();
            QCOMPARE(log.size(), std::size_t{1});
            QCOMPARE(log[0].target.rfind("http://", 0), std::size_t{0});
            QVERIFY(!log[0].Header("Proxy-Authorization").empty());
        }
    }
};

QTEST_MAIN(TestFaultTable)
#include "test_fault_table.moc"
