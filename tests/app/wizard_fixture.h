#pragma once
// A scratch host folder for the wizard tests: the host program as a real PE file, a caller
// program (the record-args fixture under a chosen name) whose runs are read back, and the
// seams for ending the process and the standard error box.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/error_box.h"
#include "app/wizupdate.h"
#include "controls/ud_message.h"
#include "platform/admin.h"
#include "platform/pe_writer.h"
#include "platform/process.h"
#include "settings/host_settings.h"
#include "transfer/proxy_info.h"
#include "transfer/updownload_form.h"

// A whole file's bytes; none when it cannot be read.
inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class QLabel;
class QLineEdit;
class QToolButton;

struct WizardFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<vx::TWizUpdate> wizard;
    std::unique_ptr<vx::TUpDownLoadForm> transfer;
    int endProcessCalls = 0;
    QStringList errorBoxes;

    void Reset() {
        TearDown();
        dir = std::make_unique<QTemporaryDir>();
        endProcessCalls = 0;
        errorBoxes.clear();
        qputenv("VX_RECORD_FILE", Path("record.log").toLocal8Bit());
        // Nothing of this machine's own settings may reach the wizard under test.
        qputenv("HOME", Path("home").toLocal8Bit());
        for (const char* var : {"http_proxy", "HTTP_PROXY", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR",
                                "XDG_PUBLICSHARE_DIR"})
            qunsetenv(var);
        // Unless a test starts a server, both channels point at a port where nobody listens.
        qputenv("VEXTUPDATE_PRIMARY_HOST", "http://127.0.0.1:1");
        qputenv("VEXTUPDATE_ALTERNATIVE_HOST", "http://127.0.0.1:1");
        vx::ResetHostSettings();
        vx::ResetCurrentProxy();
        vx::platform::SetEndProcessHook([this] { ++endProcessCalls; });
        vx::SetErrorBoxHook([this](const QString& text) { errorBoxes << text; });
    }

    // A download-step test: both channels at `serverHost`, downloads below "tmp" of this folder
    // (TMPDIR), an administrator, no queued dialog answers or save results.
    void BeginStepTest(const std::string& serverHost) {
        Reset();
        qputenv("VEXTUPDATE_PRIMARY_HOST", QByteArray::fromStdString(serverHost));
        qputenv("VEXTUPDATE_ALTERNATIVE_HOST", QByteArray::fromStdString(serverHost));
        QDir().mkpath(Path(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(Path(QStringLiteral("tmp"))));
        vx::platform::SetAdministratorOverride(true);
        vx::UDMessageSeam::reset();
        vx::TSaveDialog::ResetSeam();
    }

    void EndStepTest() {
        TearDown();
        vx::platform::SetAdministratorOverride(std::nullopt);
        vx::UDMessageSeam::reset();
        vx::TSaveDialog::ResetSeam();
        qunsetenv("TMPDIR");
    }

    void TearDown() {
        wizard.reset();
        transfer.reset();
        vx::platform::SetEndProcessHook({});
        vx::SetErrorBoxHook({});
    }

    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QString Path(const QString& name) const { return dir->path() + QLatin1Char('/') + name; }

    // "" writes a program without version resource, "-" writes no program at all.
    void WriteHostProgram(const QString& version) {
        const std::string exe = Path(QStringLiteral("vextorin4.exe")).toStdString();
        if (version == QLatin1String("-"))
            return;
        std::optional<vx::platform::FileVersion> v;
        if (!version.isEmpty()) {
            const QStringList parts = version.split(QLatin1Char('.'));
            v = vx::platform::FileVersion{};
            for (int i = 0; i < 4; ++i)
                (*v)[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(parts.value(i).toUInt());
        }
        QVERIFY(vx::platform::WritePeFile(exe, v));
    }

    // Copies the record-args fixture under `name` into a folder of its own beside the host
    // folder's files; returns its path.
    QString InstallCaller(const QString& name) {
        QDir().mkpath(Path(QStringLiteral("caller")));
        const QString target = Path(QStringLiteral("caller/") + name);
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(VX_RECORD_ARGS), target))
            qFatal("cannot copy the record-args fixture");
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
        return target;
    }

    // One entry per run of a recorded program: its name, then its arguments.
    QList<QStringList> CallerRuns() const {
        QFile f(Path(QStringLiteral("record.log")));
        QList<QStringList> runs;
        if (!f.open(QIODevice::ReadOnly))
            return runs;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                runs << QString::fromUtf8(line).split(QLatin1Char('\t'));
        return runs;
    }

    // With VX_GRAB_DIR set, keeps a picture of the window there (for looking at it).
    void Grab(const QString& name) const {
        const QByteArray dir = qgetenv("VX_GRAB_DIR");
        if (!dir.isEmpty() && wizard)
            wizard->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    int EndProcessCalls() const { return endProcessCalls; }

    // The bytes of a zip archive made by the zip command from these members.
    QByteArray MakeZip(const QList<QPair<QString, QByteArray>>& members) {
        const QString src = Path(QStringLiteral("zipsrc"));
        QDir(src).removeRecursively();
        QDir().mkpath(src);
        QStringList names;
        for (const auto& [name, bytes] : members) {
            QDir().mkpath(QFileInfo(src + QLatin1Char('/') + name).path());
            QFile f(src + QLatin1Char('/') + name);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write zip member");
            f.write(bytes);
            names << name;
        }
        const QString zipPath = Path(QStringLiteral("built.zip"));
        QFile::remove(zipPath);
        QProcess zip;
        zip.setWorkingDirectory(src);
        zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), zipPath} + names);
        if (!zip.waitForFinished(30000) || zip.exitCode() != 0)
            qFatal("zip failed");
        QFile f(zipPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    vx::TWizUpdate& Open(const QString& firstArgument) {
        wizard.reset();
        transfer.reset();
        // As at program start: the wizard, then the transfer window, then the first show.
        wizard = std::make_unique<vx::TWizUpdate>(dir->path(), firstArgument);
        transfer = std::make_unique<vx::TUpDownLoadForm>();
        wizard->SetTransferForm(transfer.get());
        wizard->show();
        if (!QTest::qWaitForWindowExposed(wizard.get()))
            qWarning("wizard window not exposed");
        return *wizard;
    }

    template <class W> W* Find(const char* name) const {
        W* w = wizard->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QToolButton* Button(const char* name) const { return Find<QToolButton>(name); }
    // A button's caption as it reads, without the marker of its shortcut letter.
    QString Caption(const char* name) const { return Button(name)->text().remove(QLatin1Char('&')); }
    // Clicks a wizard button as a person does, then runs the work the click queued (Weiter's
    // step starts after the click returns) to its end.
    void Click(const char* name) const {
        QTest::mouseClick(Button(name), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(wizard.get(), QEvent::MetaCall);
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QLabel* Label(const char* name) const { return Find<QLabel>(name); }
};
