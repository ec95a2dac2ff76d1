#include "app/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <deque>

namespace vx {
namespace {
std::deque<std::optional<QString>>& Queue() {
    static std::deque<std::optional<QString>> queue;
    return queue;
}
QList<TSaveDialog::Request>& Recorded() {
    static QList<TSaveDialog::Request> requests;
    return requests;
}
} // namespace

QString TSaveDialog::StartPath(const QString& initialDir, const QString& fileName) {
    // A folder the dialog cannot open would make it fall back to the process's current folder,
    // and one the user cannot write to would only end in a refusal: the documents folder, else
    // the home folder (a missing HOME is no home, though Qt would answer "/"), else the
    // temporary folder.
    const auto usable = [](const QString& folder) {
        const QFileInfo info(folder);
        return !folder.isEmpty() && info.isDir() && info.isWritable();
    };
#ifdef _WIN32
    const QString home = QDir::homePath();
#else
    const QString home = qEnvironmentVariable("HOME");
#endif
    QString folder = QDir::tempPath();
    for (const QString& candidate : {initialDir, home})
        if (usable(candidate)) {
            folder = candidate;
            break;
        }
    return QDir(folder).filePath(fileName);
}

bool TSaveDialog::Execute(QWidget* parent) {
    if (!Queue().empty()) {
        Recorded().append({Title, FileName, InitialDir});
        const std::optional<QString> result = Queue().front();
        Queue().pop_front();
        if (!result)
            return false;
        FileName = *result;
        return true;
    }
    const QString chosen = QFileDialog::getSaveFileName(parent, Title, StartPath(InitialDir, FileName));
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

void TSaveDialog::QueueResult(std::optional<QString> chosenPath) { Queue().push_back(std::move(chosenPath)); }
const QList<TSaveDialog::Request>& TSaveDialog::Requests() { return Recorded(); }
void TSaveDialog::ResetSeam() {
    Queue().clear();
    Recorded().clear();
}

} // namespace vx
