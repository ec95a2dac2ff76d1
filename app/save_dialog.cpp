#include "app/save_dialog.h"

#include <QFileDialog>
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
    const QString start = InitialDir.isEmpty() ? FileName : InitialDir + QLatin1Char('/') + FileName;
    const QString chosen = QFileDialog::getSaveFileName(parent, Title, start);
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
