// The real save dialog (Qt's file dialog): where it opens, and that Qt's own texts in it are
// German whatever the locale (this test runs under LANG=C).
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/qt_translations.h"
#include "app/save_dialog.h"

using namespace vx;

namespace {

// Strips the '&' mnemonic markers, so a button text like "&Speichern" compares as "Speichern".
QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Runs `inspect` on the save dialog once it is open; it must close the dialog.
void WhenDialogOpens(std::function<void(QFileDialog*)> inspect) {
    // Execute blocks in the dialog's own event loop, so the dialog is found by polling every 20 ms
    // from a timer that has no parent. The timer deletes itself once the dialog has been found.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, inspect] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Keeps polling until a visible file dialog is the active modal widget.
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // The timer is stopped before inspect runs, because inspect may start nested event loops,
        // such as the overwrite question, in which the timer would fire again.
        timer->stop();
        timer->deleteLater();
        inspect(dialog);
    });
    timer->start();
}

// Picks Save when the box has it and Open otherwise. Returns null when the dialog has no button
// box.
QPushButton* AcceptButton(QFileDialog* dialog) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(box->buttons().contains(box->button(QDialogButtonBox::Save))
                                 ? QDialogButtonBox::Save
                                 : QDialogButtonBox::Open)
               : nullptr;
}

} // namespace

class SaveDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // HOME points into a temporary folder, so the fallback folders in startFolder are known paths
    // under the test's control.
    void initTestCase() {
        QVERIFY(home_.isValid() && elsewhere_.isValid());
        qputenv("HOME", home_.path().toLocal8Bit());
        // A dialog that fell back to the current folder would open here.
        QDir::setCurrent(elsewhere_.path());
        // The German translation of Qt's own texts must be installed before any dialog is built,
        // or the checks in germanTextsAndOverwriteQuestion fail under LANG=C.
        QVERIFY(InstallQtGermanTranslation(*qApp));
    }

    // The path "Documents" is never created, so that row expects the fallback to home. Rows
    // without HOME, or with HOME naming a missing "weg" folder, expect the temporary folder.
    void startFolder_data() {
        QTest::addColumn<QString>("initialDir");
        QTest::addColumn<QString>("wantFolder");
        const QString docs = home_.filePath(QStringLiteral("Dokumente"));
        QDir().mkpath(docs);
        QTest::newRow("documents folder") << docs << docs;
        QTest::newRow("documents folder missing")
            << home_.filePath(QStringLiteral("Documents")) << home_.path();
        QTest::newRow("no documents folder") << QString() << home_.path();
        // Without a home of its own the dialog starts in the temporary folder, never at "/".
        QTest::newRow("no documents folder, HOME missing") << QString() << QDir::tempPath();
        QTest::newRow("no documents folder, HOME gone")
            << QString() << QDir::tempPath();
    }
    void startFolder() {
        QFETCH(QString, initialDir);
        QFETCH(QString, wantFolder);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // The destructor puts HOME back when the row ends, even when a failing QCOMPARE returns
        // early. Later rows and test functions therefore see the home folder again.
        struct RestoreHome {
            QByteArray home = qgetenv("HOME");
            ~RestoreHome() { qputenv("HOME", home); }
        } restoreHome;
        // The suffix of the row's tag decides how HOME is changed for this row.
        if (tag.endsWith(QStringLiteral("HOME missing")))
            qunsetenv("HOME");
        else if (tag.endsWith(QStringLiteral("HOME gone")))
            qputenv("HOME", home_.filePath(QStringLiteral("weg")).toLocal8Bit());
        // The path is computed first without a dialog, then the real dialog must open in the same
        // folder.
        QCOMPARE(TSaveDialog::StartPath(initialDir, QStringLiteral("update.zip")),
                 wantFolder + QStringLiteral("/update.zip"));

        TSaveDialog dialog;
        dialog.Title = QStringLiteral("Update speichern");
        dialog.FileName = QStringLiteral("update.zip");
        dialog.InitialDir = initialDir;
        QString openedIn;
        // Rejecting records the folder and closes the dialog, so Execute returns false.
        WhenDialogOpens([&](QFileDialog* d) {
            openedIn = d->directory().absolutePath();
            d->reject();
        });
        QVERIFY(!dialog.Execute(nullptr));
        QCOMPARE(openedIn, wantFolder);
    }

    void germanTextsAndOverwriteQuestion() {
        const QString docs = home_.filePath(QStringLiteral("Dokumente"));
        QDir().mkpath(docs);
        // A file already exists under the proposed name, so accepting must raise the overwrite
        // question.
        QFile existing(docs + QStringLiteral("/update.zip"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        TSaveDialog dialog;
        dialog.Title = QStringLiteral("Update speichern");
        dialog.FileName = QStringLiteral("update.zip");
        dialog.InitialDir = docs;
        QString accept, cancel, nameLabel, question, yes;
        WhenDialogOpens([&](QFileDialog* d) {
            QPushButton* ok = AcceptButton(d);
            auto* box = d->findChild<QDialogButtonBox*>();
            QVERIFY(ok != nullptr && box != nullptr);
            accept = Plain(ok->text());
            cancel = Plain(box->button(QDialogButtonBox::Cancel)->text());
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                nameLabel = Plain(label->text());
            // Screenshots go to the temporary folder for looking at by hand. Nothing in the test
            // reads them back.
            d->grab().save(QDir::temp().filePath(QStringLiteral("vx_save_dialog.png")));
            // The proposed name exists: accepting asks before replacing it.
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
                auto* box2 = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                question = box2->text();
                box2->grab().save(QDir::temp().filePath(QStringLiteral("vx_overwrite.png")));
                QAbstractButton* y = box2->button(QMessageBox::Yes);
                QVERIFY(y != nullptr);
                yes = Plain(y->text());
                y->click();
            });
            ok->click();
        });
        // Answering Yes accepts the dialog, and FileName then holds the full chosen path.
        QVERIFY(dialog.Execute(nullptr));
        QCOMPARE(dialog.FileName, docs + QStringLiteral("/update.zip"));
        QCOMPARE(accept, QStringLiteral("Speichern"));
        QCOMPARE(cancel, QStringLiteral("Abbrechen"));
        QCOMPARE(nameLabel, QStringLiteral("Dateiname:"));
        QVERIFY2(question.contains(QStringLiteral("existiert bereits")), qPrintable(question));
        QCOMPARE(yes, QStringLiteral("Ja"));
    }

  private:
    // Both folders are made when the test object is built and stay for every test function;
    // initTestCase fails if either could not be created.
    QTemporaryDir home_;
    QTemporaryDir elsewhere_;
};

QTEST_MAIN(SaveDialogTest)
#include "test_save_dialog.moc"
