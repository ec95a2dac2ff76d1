// Drives the real wizard window on the offscreen platform: channel choice from real program
// files, the page and button states, the finish-button tags and the restart of the caller.
#include <QFile>
#include <sys/stat.h>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/error_box.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "tools/make-sample-host/sample_picture.h"
#include "app/wizupdate.h"
#include "transfer/proxy_info.h"
#include "platform/pe_writer.h"
#include "platform/process.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"

using namespace vx;

// Each private slot is one QtTest case against the shared WizardFixture; a slot with a _data
// partner runs once per row.
class WizardWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void channelFromProgramVersion_data();
    void channelFromProgramVersion();
    void pageZeroAndBack();
    void finishRelabelsThenRestartsCaller();
    void cancelStartsCallerWithQuotedArgument();
    void argumentWithoutExeOnlyCloses();
    void callerThatCannotStartWarnsAndCloses();
    void sidePictureAndHeaderLine();
    void hostSettingsGiveTheWizardItsProxy_data();
    void hostSettingsGiveTheWizardItsProxy();
    void unreadableSettingsAreReportedAndTheWizardGoesOn();
    void layoutColoursAndGeometry();

  private:
    WizardFixture fx;
};

// init and cleanup run around every case and row, so each starts with a new scratch folder, fresh
// hooks and no wizard left over.
void WizardWindowTest::init() { fx.Reset(); }
void WizardWindowTest::cleanup() { fx.TearDown(); }

void WizardWindowTest::channelFromProgramVersion_data() {
    QTest::addColumn<QString>("version"); // "" = no version resource, "-" = no program file
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("infoPage");
    QTest::newRow("4.5.0.12 primary") << "4.5.0.12" << "4.5.0.12" << 1;
    QTest::newRow("4.49.0.0 alternative") << "4.49.0.0" << "4.49.0.0" << 4;
    QTest::newRow("4.1000.0.0 primary") << "4.1000.0.0" << "4.1000.0.0" << 1;
    QTest::newRow("no version resource") << "" << "?" << 4;
    QTest::newRow("no program file") << "-" << "?" << 4;
}

void WizardWindowTest::channelFromProgramVersion() {
    QFETCH(QString, version);
    QFETCH(QString, shown);
    QFETCH(int, infoPage);
    fx.WriteHostProgram(version);
    TWizUpdate& w = fx.Open("");
    QCOMPARE(fx.Edit("VerEd")->text(), shown);
    QCOMPARE(fx.Edit("aktver2ed")->text(), shown);
    QCOMPARE(w.PageIndex(), 0);
    fx.Click("nextBtn");
    // Either information page shows the same header, indicator and buttons, as PageStateFor(1) and
    // PageStateFor(4) give.
    QCOMPARE(w.PageIndex(), infoPage);
    QCOMPARE(fx.Label("HeaderPnl")->text(), QStringLiteral("Update-Informationen"));
    QCOMPARE(fx.Label("SeitenPnl")->text(), QStringLiteral("[2 von 4]"));
    QVERIFY(fx.Button("nextBtn")->isEnabled());
    QVERIFY(fx.Button("fertigbtn")->isEnabled());
    QVERIFY(!fx.Button("backbtn")->isEnabled());
    if (infoPage == 4) // the information controls moved onto the alternative page
        QCOMPARE(fx.Edit("aktver2ed")->parentWidget()->objectName(), QStringLiteral("Panel19"));
    // Weiter from either information page leads to the download page 2.
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 2);
    QCOMPARE(fx.Label("HeaderPnl")->text(), QStringLiteral("Downloadfortschritt"));
    QCOMPARE(fx.Label("SeitenPnl")->text(), QStringLiteral("[3 von 4]"));
    // No server answers here: the page names the cause, and Weiter may try again.
    QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("ist nicht erreichbar")));
    QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("Weiter versucht den Download erneut.")));
    // PageStateFor(2) has Weiter off, so its being on here comes from the failed download offering
    // another try.
    QVERIFY(fx.Button("nextBtn")->isEnabled());
    QVERIFY(!fx.Button("backbtn")->isEnabled());
}

void WizardWindowTest::pageZeroAndBack() {
    fx.WriteHostProgram("4.5.0.12");
    TWizUpdate& w = fx.Open("");
    QCOMPARE(fx.Label("HeaderPnl")->text(), QStringLiteral("Aufgabe des Assistenten"));
    QCOMPARE(fx.Label("SeitenPnl")->text(), QStringLiteral("[1 von 4]"));
    QCOMPARE(fx.Label("Label8")->text(), QStringLiteral("Version 1.26"));
    QVERIFY(!fx.Button("backbtn")->isEnabled());
    QVERIFY(!fx.Button("fertigbtn")->isEnabled());
    QVERIFY(fx.Button("cancelbtn")->isEnabled());
    QVERIFY(!fx.Button("HelpBtn")->isVisible());
    // Back on page 0 only re-applies page 0's states.
    fx.Button("nextBtn")->setEnabled(false);
    // Page 0 leaves Back disabled, and a disabled button takes no click, so it is enabled by hand.
    // Weiter is disabled first so that its coming back on proves page 0's states were applied
    // again.
    fx.Button("backbtn")->setEnabled(true);
    QTest::mouseClick(fx.Button("backbtn"), Qt::LeftButton);
    QCOMPARE(w.PageIndex(), 0);
    QVERIFY(fx.Button("nextBtn")->isEnabled());
    QVERIFY(!fx.Button("backbtn")->isEnabled());
}

void WizardWindowTest::finishRelabelsThenRestartsCaller() {
    fx.WriteHostProgram("4.5.0.12");
    const QString caller = fx.InstallCaller("vextorin4.exe");
    TWizUpdate& w = fx.Open(caller);
    fx.Click("nextBtn");
    QCOMPARE(w.PageIndex(), 1);
    // The first Finish click only relabels the button and sets its tag to 1; the caller is not
    // started and the window stays open until the second click.
    QTest::mouseClick(fx.Button("fertigbtn"), Qt::LeftButton);
    QCOMPARE(fx.Caption("fertigbtn"), QStringLiteral("schließen"));
    QCOMPARE(w.FertigTag(), 1);
    QVERIFY(fx.CallerRuns().isEmpty());
    QVERIFY(w.isVisible());
    QTest::mouseClick(fx.Button("fertigbtn"), Qt::LeftButton);
    // QTRY_COMPARE waits because the caller is a separate process that records its run only once
    // it is running. The argument had no suffix, so only the program name is recorded.
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QCOMPARE(fx.CallerRuns().first(), QStringList{QStringLiteral("vextorin4.exe")});
    QCOMPARE(fx.EndProcessCalls(), 1);
}

void WizardWindowTest::cancelStartsCallerWithQuotedArgument() {
    fx.WriteHostProgram("4.5.0.12");
    const QString caller = fx.InstallCaller("host.exe");
    fx.Open(caller + QStringLiteral("/abc def"));
    // The label shows the suffix after the program without quotes. The recorded run shows that the
    // suffix reached the caller as one argument despite its blank.
    QCOMPARE(fx.Label("paramlbl")->text(), QStringLiteral("abc def"));
    QTest::mouseClick(fx.Button("cancelbtn"), Qt::LeftButton);
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QCOMPARE(fx.CallerRuns().first(), (QStringList{QStringLiteral("host.exe"), QStringLiteral("abc def")}));
    QCOMPARE(fx.EndProcessCalls(), 1);

    // Finish with the same argument starts the caller the same way.
    fx.Reset();
    fx.WriteHostProgram("4.5.0.12");
    const QString caller2 = fx.InstallCaller("host.exe");
    TWizUpdate& w = fx.Open(caller2 + QStringLiteral("/x"));
    // Setting the tag to 1 and enabling Finish by hand go straight to the Finish click that starts
    // the caller.
    w.SetFertigTag(1);
    fx.Button("fertigbtn")->setEnabled(true);
    QTest::mouseClick(fx.Button("fertigbtn"), Qt::LeftButton);
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    QCOMPARE(fx.CallerRuns().first(), (QStringList{QStringLiteral("host.exe"), QStringLiteral("x")}));
}

void WizardWindowTest::argumentWithoutExeOnlyCloses() {
    fx.WriteHostProgram("4.5.0.12");
    const QString caller = fx.InstallCaller("host.bin");
    // host.bin has no ".exe", so there is nothing to start and cancelling only hides the window.
    TWizUpdate& w = fx.Open(caller);
    QTest::mouseClick(fx.Button("cancelbtn"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    // The wait gives a caller that was started anyway time to record its run before the log is
    // checked for being empty.
    QTest::qWait(200);
    QVERIFY(fx.CallerRuns().isEmpty());
    QCOMPARE(fx.EndProcessCalls(), 0);
}

void WizardWindowTest::callerThatCannotStartWarnsAndCloses() {
    fx.WriteHostProgram("4.5.0.12");
    QFile notAProgram(fx.Path(QStringLiteral("caller.exe"))); // no "#!", no ELF header
    QVERIFY(notAProgram.open(QIODevice::WriteOnly));
    notAProgram.write("MZ this is not something this system can run");
    notAProgram.close();
    // Each button is tried in turn on a newly opened wizard. The file ends in .exe, so a start is
    // attempted and fails, which must give one error message with only an OK button, a hidden
    // window and no end of the process.
    for (const char* button : {"cancelbtn", "fertigbtn"}) {
        TWizUpdate& w = fx.Open(notAProgram.fileName());
        w.SetFertigTag(1);
        fx.Button("fertigbtn")->setEnabled(true);
        UDMessageSeam::reset();
        // The seam gets OK as the answer the message returns.
        UDMessageSeam::setNextAnswer(mrOk);
        QTest::mouseClick(fx.Button(button), Qt::LeftButton);
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
        QCOMPARE(UDMessageSeam::calls()[0].msg, QStringLiteral("Es ist ein Fehler aufgetreten"));
        QCOMPARE(UDMessageSeam::calls()[0].kind, 0);
        QCOMPARE(UDMessageSeam::calls()[0].buttons, std::uint16_t{mbOK});
        QVERIFY(!w.isVisible());
        QCOMPARE(fx.EndProcessCalls(), 0);
    }
    UDMessageSeam::reset();
}

void WizardWindowTest::sidePictureAndHeaderLine() {
    fx.WriteHostProgram("4.5.0.12");
    // With wizards.jpg in the host folder, the side strip shows that picture in place of its plain
    // green.
    QVERIFY(WriteSamplePicture(fx.Path(QStringLiteral("wizards.jpg")).toStdString()));
    TWizUpdate& w = fx.Open("");
    const QImage shot = w.grab().toImage();
    // The picture fades from dark green at the top to white at the bottom.
    const QColor top(shot.pixel(8, 8)), bottom(shot.pixel(70, 360));
    QVERIFY2(top.green() < 140 && top.red() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.lightness() > 200, qPrintable(bottom.name()));
    // "Update" is drawn in dark green inside the white panel, towards its right edge.
    int green = 0;
    // Counting more than 50 pixels of the exact green (0, 103, 48) in this box proves text is
    // drawn there without depending on the font's exact shapes.
    for (int x = 5 + 62; x < 5 + 125; ++x)
        for (int y = 127; y < 167; ++y)
            if (QColor(shot.pixel(x, y)) == QColor(0, 103, 48))
                ++green;
    QVERIFY(green > 50);
    // The header strip has its black line along the bottom of the frame panel only.
    QCOMPARE(QColor(shot.pixel(149 + 5 + 200, 5 + 27 - 1)), QColor(Qt::black));
    QVERIFY(QColor(shot.pixel(149 + 5 + 200, 5)) != QColor(Qt::black));
}

void WizardWindowTest::hostSettingsGiveTheWizardItsProxy_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("taken");
    // Both rows turn the proxy on and use the same port; only the name differs, and the
    // three-letter name is not taken.
    QTest::newRow("known proxy") << QByteArray("useproxy=1\r\nproxyname=cache.lan\r\nproxyport=3128\r\n") << true;
    QTest::newRow("short name") << QByteArray("useproxy=1\r\nproxyname=abc\r\nproxyport=3128\r\n") << false;
}

void WizardWindowTest::hostSettingsGiveTheWizardItsProxy() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, taken);
    fx.WriteHostProgram("4.5.0.12");
    fx.WriteFile(QStringLiteral("vextorin4.ini"), "[Proxy]\r\n" + ini);
    // Clearing the current proxy here gives each row the same starting proxy, whatever an earlier
    // case left behind.
    ResetCurrentProxy();
    TWizUpdate& w = fx.Open("");
    if (taken) {
        QVERIFY(w.WizardProxy.UseProxy);
        QCOMPARE(w.WizardProxy.ProxyName, std::string("cache.lan"));
        QCOMPARE(w.WizardProxy.ProxyPort, std::string("3128"));
    } else {
        QCOMPARE(w.WizardProxy, DefaultProxy()); // the copy taken before loading stands
    }
    QVERIFY(QDir(fx.Path(QStringLiteral("temp"))).exists()); // the host's temp folder is made
    QVERIFY(fx.errorBoxes.isEmpty());
}

void WizardWindowTest::unreadableSettingsAreReportedAndTheWizardGoesOn() {
    fx.WriteHostProgram("4.49.0.0");
    // A pipe where the settings file should be cannot be read as one (and must not block).
    QCOMPARE(::mkfifo(QFile::encodeName(fx.Path(QStringLiteral("vextorin4.ini"))).constData(), 0600), 0);
    TWizUpdate& w = fx.Open("");
    // Exactly one error box reports the settings. Yet the version is still read, 4.49 still
    // selects the alternative channel, and the window stays open.
    QCOMPARE(fx.errorBoxes.size(), 1);
    QCOMPARE(fx.Edit("VerEd")->text(), QStringLiteral("4.49.0.0"));
    QVERIFY(!w.PrimaryChannel);
    QVERIFY(w.isVisible());
}

void WizardWindowTest::layoutColoursAndGeometry() {
    fx.WriteHostProgram("4.5.0.12");
    TWizUpdate& w = fx.Open("");
    // Sizes and positions are exact pixels on the offscreen platform. The buttons are 101 x 30
    // each, and Notebook1 starts at x = 149, just right of the 149-pixel side strip.
    QCOMPARE(w.size(), QSize(612, 377));
    struct Geo { const char* name; QRect rect; };
    const Geo geos[] = {
        {"cancelbtn", {4, 5, 101, 30}}, {"backbtn", {106, 5, 101, 30}},
        {"nextBtn", {209, 5, 101, 30}}, {"fertigbtn", {312, 5, 101, 30}},
        {"Notebook1", {149, 37, 463, 301}}, {"DekoPnl", {0, 0, 149, 377}},
        {"VerEd", {148, 88, 180, 24}},
    };
    for (const auto& g : geos)
        QCOMPARE(w.findChild<QWidget*>(g.name)->geometry(), g.rect);
    const QImage shot = w.grab().toImage();
    QCOMPARE(QColor(shot.pixel(610, 375)), QColor(208, 208, 208)); // button bar corner
    QCOMPARE(QColor(shot.pixel(10, 300)), QColor(0, 103, 48));              // side strip green, no picture
    QCOMPARE(QColor(shot.pixel(2, 2)), QColor(232, 232, 232));              // decoration border
    QCOMPARE(QColor(shot.pixel(10, 130)), QColor(Qt::white));               // white "Update" panel
}

// QTEST_MAIN creates the application object and runs every private slot in declaration order.
QTEST_MAIN(WizardWindowTest)
#include "test_wizard_window.moc"
