#pragma once
// The save dialog of the download step: title, proposed file name and start folder as given.
// Tests queue the dialog's results (a chosen path, or cancel) instead of a user choosing.
#include <QString>
#include <optional>

class QWidget;

namespace vx {

class TSaveDialog {
  public:
    QString Title;
    QString FileName;   // proposed name in, chosen full path out
    QString InitialDir;

    // True when the user chose a path (then in FileName); false on cancel.
    bool Execute(QWidget* parent);
    // Where the dialog opens: `fileName` in `initialDir` when that folder exists, else in the
    // home folder (never in the process's current folder).
    static QString StartPath(const QString& initialDir, const QString& fileName);

    // Test seam: queued results are returned in order instead of showing the dialog;
    // std::nullopt stands for cancel. The titles, names and folders asked for are recorded.
    static void QueueResult(std::optional<QString> chosenPath);
    struct Request {
        QString title, fileName, initialDir;
    };
    static const QList<Request>& Requests();
    static void ResetSeam();
};

} // namespace vx
