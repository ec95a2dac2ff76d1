// Another local user shares the temporary folder (sticky, writable by all) and plants links and
// folders where the wizard, running as root, puts the update: nothing may be written through
// them, and only the installer that came from the server may run. The other user is a child
// process that drops to "nobody"; without root the rows that need it are skipped, the rows
// whose plants are made by the test's own user run everywhere.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/download_folder.h"
#include "app/save_dialog.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/admin.h"
#include "server_fixture.h"
#include "tests/app/download_walk.h"
#include "tests/app/visible_text.h"
#include "tests/app/wizard_fixture.h"

using namespace vx;

namespace {

// The uid and gid the child switches to when it plays the other user.
constexpr uid_t kNobody = 65534;

// Runs a shell script as `nobody` (otherUser) or as ourselves; true when it exited with 0.
bool Plant(const QString& script, bool otherUser) {
    // With "set -e", the first failing command ends the script with a nonzero status, so Plant
    // returns false and the row fails.
    const QByteArray text = ("set -e\n" + script).toLocal8Bit();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // In the child the groups are cleared first, then the gid, then the uid, because after setuid
    // the process may no longer change the other two. Exit status 126 marks a failed switch and
    // 127 a failed exec.
    if (child == 0) {
        if (otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", text.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // Retries when a signal interrupts the wait, so the script's real exit status is read.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Hidden and system entries are included, so dangling links and FIFOs show up. Sorting makes lists
// comparable with QCOMPARE.
QStringList Entries(const QString& folder) {
    QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

} // namespace

class SharedTempTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void plantedNamesAreNeitherUsedNorStarted_data();
    void plantedNamesAreNeitherUsedNorStarted();
    void savePathWithPlantedLinks_data();
    void savePathWithPlantedLinks();
    void saveIntoASharedFolder_data();
    void saveIntoASharedFolder();
    void privateFolderOfAnEarlierRunIsReused();

  private:
    void SkipWithoutRoot(bool otherUser);
    // An empty name gives the temporary folder itself; otherwise a path inside it.
    QString Tmp(const QString& name = {}) const {
        return fx.Path(QStringLiteral("tmp")) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    // Folders named "vextorin-*" are the private download folders; the tests count them and
    // compare their paths.
    QStringList PrivateFolders() const {
        return QDir(Tmp()).entryList({QStringLiteral("vextorin-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    WizardFixture fx;
    std::unique_ptr<test::TestUpdateServer> server;
};

// Each test function gets a fresh server and step test. The folder beside the temporary folder
// holds "victim/important" with the content "keep", which every test checks afterwards.
void SharedTempTest::init() {
    server = std::make_unique<test::TestUpdateServer>();
    fx.BeginStepTest(server->Host());
    // The temporary folder is shared as on any multi-user machine, reachable by the other user,
    // and beside it lies a folder of ours that the other user may read but not change.
    ::chmod(QFile::encodeName(fx.dir->path()).constData(), 0755);
    ::chmod(QFile::encodeName(Tmp()).constData(), 01777);
    QDir().mkpath(fx.Path(QStringLiteral("victim")));
    fx.WriteFile(QStringLiteral("victim/important"), "keep");
}

// The step test is ended before its server goes away.
void SharedTempTest::cleanup() {
    fx.EndStepTest();
    server.reset();
}

// Rows whose plants are made by the test's own user still run without root.
void SharedTempTest::SkipWithoutRoot(bool otherUser) {
    if (otherUser && ::geteuid() != 0)
        QSKIP("another user's plants need root to drop to nobody");
}

// %T, %V and %N are replaced by fill before a script runs.
void SharedTempTest::plantedNamesAreNeitherUsedNorStarted_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QString>("plant");   // before the wizard runs; %T temp, %V victim, %N name
    QTest::addColumn<QString>("whileAsked"); // while the install question is open
    // Makes a world-writable "evil" folder holding scripts named like both installers. If either
    // one runs, it creates "evil/ran".
    const QString evil = QStringLiteral(
        "mkdir -m 0777 %T/evil\n"
        "for f in update.exe setup.exe; do printf '#!/bin/sh\\ntouch %T/evil/ran\\n' >%T/evil/$f; chmod 0777 %T/evil/$f; done\n");
    // Replaces "vextorin" with a link to "evil" while the install question is open, after any
    // checks made before asking.
    const QString repoint = QStringLiteral("ln -sfn %T/evil %T/vextorin\n");
    // A world-writable "vextorin" holding links to the victim file under the names of the
    // temporary file and the download, plus "daten" as a link to the victim folder, where archive
    // members would go.
    const QString foreignFolder = QStringLiteral(
        "mkdir -m 0777 %T/vextorin\n"
        "ln -s %V/important %T/vextorin/temp.fil\nln -s %V/important %T/vextorin/%N\n"
        "ln -s %V %T/vextorin/daten\n");
    // Five rows for each kind of download. The last two are planted by the test's own user and run
    // without root.
    for (const bool archive : {false, true}) {
        const char* kind = archive ? "update.zip" : "setup.exe";
        QTest::addRow("%s: link to a folder of root's, re-pointed while asked", kind)
            << true << archive << evil + QStringLiteral("ln -s %V %T/vextorin\n") << repoint;
        QTest::addRow("%s: folder of another user with links in it", kind)
            << true << archive << evil + foreignFolder << QString();
        QTest::addRow("%s: private folder of another user", kind)
            << true << archive << evil + QStringLiteral("mkdir -m 0700 %T/vextorin\n") << QString();
        QTest::addRow("%s: link of our own", kind)
            << false << archive << evil + QStringLiteral("ln -s %V %T/vextorin\n") << repoint;
        QTest::addRow("%s: own folder that others may write to", kind)
            << false << archive << evil + foreignFolder << QString();
    }
}

void SharedTempTest::plantedNamesAreNeitherUsedNorStarted() {
    QFETCH(bool, otherUser);
    QFETCH(bool, archive);
    QFETCH(QString, plant);
    QFETCH(QString, whileAsked);
    SkipWithoutRoot(otherUser);
    const QString name = archive ? QStringLiteral("update.zip") : QStringLiteral("setup.exe");
    // Fills in the placeholders; the copy of the script is changed, not the row's data.
    auto fill = [&](QString script) {
        return script.replace(QLatin1String("%T"), Tmp())
            .replace(QLatin1String("%V"), fx.Path(QStringLiteral("victim")))
            .replace(QLatin1String("%N"), name);
    };
    QVERIFY(Plant(fill(plant), otherUser));
    // Kept to prove that the plants were left exactly as they were.
    const QStringList planted = Entries(Tmp(QStringLiteral("vextorin")));

    // The install question is answered Yes. Rows with a whileAsked script run it while the
    // question is open; repointed starts true when there is nothing to run.
    UDMessageSeam::setNextAnswer(mrYes);
    bool repointed = whileAsked.isEmpty();
    UDMessageSeam::setWhileAsked([&](const UDMessageCall&) { repointed = Plant(fill(whileAsked), otherUser); });
    const QByteArray program = ReadAll(QStringLiteral(VX_RECORD_ARGS));
    WalkToDownload(fx, *server, name, archive ? fx.MakeZip({{QStringLiteral("update.exe"), program},
                                              {QStringLiteral("daten/liesmich.txt"), "Neu"}})
                                : program);
    // Exactly one message box: the install question.
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
    QVERIFY(repointed);

    // Our installer ran, from a private folder of ours; nothing of the other user's did.
    QTRY_COMPARE(fx.CallerRuns().size(), 1);
    const QString started = archive ? QStringLiteral("update.exe") : QStringLiteral("setup.exe");
    QCOMPARE(fx.CallerRuns().first(), (QStringList{started, QStringLiteral("/silent")}));
    QCOMPARE(fx.EndProcessCalls(), 1);
    QVERIFY(!QFile::exists(Tmp(QStringLiteral("evil/ran"))));
    // The wizard made one private folder and put the download there. For an archive, the members
    // are unpacked there too.
    QCOMPARE(PrivateFolders().size(), 1);
    const QString own = Tmp(PrivateFolders().first());
    QCOMPARE(ReadAll(own + QLatin1Char('/') + name).size() > 0, true);
    if (archive)
        QCOMPARE(ReadAll(own + QStringLiteral("/daten/liesmich.txt")), QByteArray("Neu"));

    // Nothing was written through the plants.
    QCOMPARE(Entries(fx.Path(QStringLiteral("victim"))), QStringList{QStringLiteral("important")});
    QCOMPARE(ReadAll(fx.Path(QStringLiteral("victim/important"))), QByteArray("keep"));
    // The other user's scripts are still only the two that were planted; "ran" was never created.
    QCOMPARE(Entries(Tmp(QStringLiteral("evil"))), (QStringList{QStringLiteral("setup.exe"), QStringLiteral("update.exe")}));
    // Only checked when nothing re-pointed "vextorin" during the question, because the re-pointing
    // changes the entries itself.
    if (whileAsked.isEmpty())
        QCOMPARE(Entries(Tmp(QStringLiteral("vextorin"))), planted);
}

// Four rows: each user with each kind of download.
void SharedTempTest::savePathWithPlantedLinks_data() {
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("archive");
    for (const bool other : {true, false})
        for (const bool archive : {false, true})
            QTest::addRow("%s, %s", other ? "another user" : "our own user", archive ? "update.zip" : "update.exe")
                << other << archive;
}

// Links under "update.exe" and "sub" wait in a world-writable folder, pointing at the victim file
// and folder.
void SharedTempTest::savePathWithPlantedLinks() {
    QFETCH(bool, otherUser);
    QFETCH(bool, archive);
    SkipWithoutRoot(otherUser);
    // The user saves into a folder that others may write to, where links wait under the names.
    const QString open = fx.Path(QStringLiteral("offen"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 01777);
    const QString victim = fx.Path(QStringLiteral("victim"));
    QVERIFY(Plant(QStringLiteral("ln -s %1/important %2/update.exe\nln -s %1 %2/sub\n").arg(victim, open), otherUser));

    // Answers are used in order: No for the first box, then OK for the box that reports the failed
    // save.
    UDMessageSeam::setNextAnswer(mrNo);
    UDMessageSeam::setNextAnswer(mrOk); // the box that says the save failed
    QStringList shownWithTheBox;
    // Captures the page's texts while the failure box (kind 1) is open.
    UDMessageSeam::setWhileAsked([&](const UDMessageCall& call) {
        if (call.kind == 1)
            shownWithTheBox = VisibleTexts(fx.wizard.get());
    });
    // The save dialog is given this path instead of being shown. Requests() then shows that it was
    // asked exactly once.
    TSaveDialog::QueueResult(open + QStringLiteral("/update.exe"));
    const QByteArray body = archive ? fx.MakeZip({{QStringLiteral("update.exe"), "#!/bin/sh\n"},
                                                  {QStringLiteral("sub/a.txt"), "A"},
                                                  {QStringLiteral("liesmich.txt"), "L"}})
                                    : QByteArray("MZ update body");
    WalkToDownload(fx, *server, archive ? QStringLiteral("update.zip") : QStringLiteral("update.exe"), body);
    QCOMPARE(TSaveDialog::Requests().size(), 1);

    // The victim is untouched, the link is still a link, and no installer was started.
    QCOMPARE(Entries(victim), QStringList{QStringLiteral("important")});
    QCOMPARE(ReadAll(victim + QStringLiteral("/important")), QByteArray("keep"));
    QVERIFY(QFileInfo(open + QStringLiteral("/update.exe")).isSymLink());
    if (archive) // members that meet no link still arrive
        QCOMPARE(ReadAll(open + QStringLiteral("/liesmich.txt")), QByteArray("L"));
    QCOMPARE(fx.EndProcessCalls(), 0);
    // The refusal is not silent: a box says so while the page names the file and the cause.
    QCOMPARE(UDMessageSeam::calls().size(), std::size_t{2});
    QCOMPARE(UDMessageSeam::calls()[1].kind, 1);
    // An archive is reported as partly saved, because members that meet no link are still written.
    QVERIFY(UDMessageSeam::calls()[1].msg.startsWith(archive ? QStringLiteral("Das Update wurde nur teilweise gespeichert.")
                                                             : QStringLiteral("Das Update wurde nicht gespeichert.")));
    // value(0) gives an empty string when no line matches, so the check then fails and prints
    // every visible text.
    const QString line = shownWithTheBox.filter(QStringLiteral("gespeichert in ")).value(0);
    QVERIFY2(line.contains(QStringLiteral("„update.exe“: die Datei kann nicht geschrieben werden (dort liegt schon etwas")),
             qPrintable(shownWithTheBox.join(QStringLiteral(" | "))));
}

// One row is a hard link made by the test's own user, which is expected to be replaced. The other
// user's file and FIFO are expected to be refused.
void SharedTempTest::saveIntoASharedFolder_data() {
    QTest::addColumn<QString>("plant"); // run in the shared folder before the save; %V victim
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("replaced"); // else refused, visibly
    for (const bool archive : {false, true}) {
        const char* kind = archive ? "update.zip" : "update.exe";
        QTest::addRow("%s: hard link to a file of ours", kind)
            << QStringLiteral("ln %V/important update.exe") << false << true;
        QTest::addRow("%s: another user's file", kind)
            << QStringLiteral("printf theirs >update.exe; chmod 0666 update.exe") << true << false;
        QTest::addRow("%s: another user's FIFO", kind) << QStringLiteral("mkfifo -m 0666 update.exe") << true << false;
    }
}

void SharedTempTest::saveIntoASharedFolder() {
    QFETCH(QString, plant);
    QFETCH(bool, otherUser);
    QFETCH(bool, replaced);
    // The kind is taken from the row's tag, as it is not a data column.
    const bool archive = QString::fromUtf8(QTest::currentDataTag()).startsWith(QStringLiteral("update.zip"));
    // Every row is skipped without root, including the hard-link row.
    if (::geteuid() != 0)
        QSKIP("another user's plants need root to drop to nobody");
    const QString open = fx.Path(QStringLiteral("offen"));
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 01777);
    const QString victim = fx.Path(QStringLiteral("victim"));
    // The plant runs inside the shared folder, with %V replaced by the victim folder.
    QVERIFY(Plant(QStringLiteral("cd %1\n").arg(open) + QString(plant).replace(QStringLiteral("%V"), victim), otherUser));
    const QString target = open + QStringLiteral("/update.exe");
    // The entry is recorded without following links, so a refusal can be checked against the same
    // inode and owner.
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &before), 0);

    // The second answer, OK for the failure box, is queued only for rows that expect a refusal.
    UDMessageSeam::setNextAnswer(mrNo);
    if (!replaced)
        UDMessageSeam::setNextAnswer(mrOk);
    TSaveDialog::QueueResult(target);
    const QByteArray program("MZ new update");
    const QByteArray body = archive ? fx.MakeZip({{QStringLiteral("update.exe"), program}}) : program;
    WalkToDownload(fx, *server, archive ? QStringLiteral("update.zip") : QStringLiteral("update.exe"), body);

    QCOMPARE(ReadAll(victim + QStringLiteral("/important")), QByteArray("keep")); // never written through
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &after), 0);
    if (replaced) {
        QCOMPARE(ReadAll(target), program);
        // One link to the file means a new file replaced the hard link. The victim still reading
        // "keep" shows nothing was written through it.
        QCOMPARE(after.st_nlink, nlink_t{1});
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{1});
        QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("Gespeichert in %1: update.exe").arg(open)));
    } else {
        // A refused target keeps its inode and owner. Only a regular file is read back, since
        // reading a FIFO would block without a writer.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        if (S_ISREG(after.st_mode))
            QCOMPARE(ReadAll(target), QByteArray("theirs"));
        QCOMPARE(UDMessageSeam::calls().size(), std::size_t{2});
        QVERIFY(UDMessageSeam::calls()[1].msg.startsWith(QStringLiteral("Das Update wurde nicht gespeichert.")));
        QVERIFY(ShowsText(fx.wizard.get(), QStringLiteral("Nicht gespeichert in %1: „update.exe“").arg(open)));
    }
    // The folder holds only "update.exe": no temporary file was left behind by either outcome.
    QCOMPARE(QDir(open).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("update.exe")}); // and no temporary file
}

// Our own link at "vextorin" is passed over. Two calls in a row reuse one private folder, and its
// path ends with '/'.
void SharedTempTest::privateFolderOfAnEarlierRunIsReused() {
    QVERIFY(Plant(QStringLiteral("ln -s %1 %2/vextorin\n").arg(fx.Path(QStringLiteral("victim")), Tmp()), false));
    const std::string temp = Tmp().toStdString() + "/";
    const DownloadFolder first = PrepareDownloadFolder(temp);
    const DownloadFolder second = PrepareDownloadFolder(temp);
    QCOMPARE(PrivateFolders().size(), 1);
    QCOMPARE(second.path, first.path);
    QCOMPARE(QString::fromStdString(first.path), Tmp(PrivateFolders().first()) + QLatin1Char('/'));
    QVERIFY(IsPrivateFolder(first.fd.Get()));

    // A private-looking name that is not ours to use is passed over.
    QVERIFY(Plant(QStringLiteral("chmod 0777 %1").arg(Tmp(PrivateFolders().first())), false));
    const DownloadFolder third = PrepareDownloadFolder(temp);
    QVERIFY(third.path != first.path);
    QVERIFY(IsPrivateFolder(third.fd.Get()));
}

QTEST_MAIN(SharedTempTest)
#include "test_shared_temp.moc"
