/*
 * Routes every UDMessageDlg call to a real modal TUDMsgDlg. While a test has answers queued in the
 * process-wide seam state, it goes instead to a recorder that returns the oldest queued answer
 * without showing anything.
 */
#include "controls/ud_message.h"

#include <QApplication>
#include <deque>
#include <memory>

#include "controls/ud_msg_dlg.h"

namespace vx {

namespace {

struct SeamState {
    std::deque<int> answers;
    std::vector<UDMessageCall> calls;
    std::function<void(const UDMessageCall&)> whileAsked;
};

SeamState& Seam() {
    static SeamState state;
    return state;
}

} // namespace

void UDMessageSeam::setNextAnswer(int result) {
    Seam().answers.push_back(result);
}
int UDMessageSeam::pendingAnswers() {
    return static_cast<int>(Seam().answers.size());
}
const std::vector<UDMessageCall>& UDMessageSeam::calls() {
    return Seam().calls;
}
void UDMessageSeam::reset() {
    // Assigning a value-initialised state clears the queue, the calls and the action together.
    Seam() = {};
}
void UDMessageSeam::setWhileAsked(std::function<void(const UDMessageCall&)> action) {
    Seam().whileAsked = std::move(action);
}

int UDMessageDlg(const QString& msg, int kind, std::uint16_t buttons, QWidget* parent) {
    SeamState& seam = Seam();
    if (!seam.answers.empty()) {
        seam.calls.push_back({msg, kind, buttons});
        // The action runs after the call is recorded but before its answer is taken, so
        // pendingAnswers still counts it.
        if (seam.whileAsked)
            seam.whileAsked(seam.calls.back());
        const int answer = seam.answers.front();
        seam.answers.pop_front();
        return answer;
    }
    // The unique_ptr deletes the dialog once exec returns the result that done() set.
    auto dlg = std::make_unique<TUDMsgDlg>(parent ? parent : QApplication::activeWindow());
    dlg->SetKind(kind);
    dlg->SetText(msg);
    dlg->SetButtons(buttons);
    return dlg->exec();
}

int UDMessageDlg(const std::string& msg, int kind, std::uint16_t buttons, QWidget* parent) {
    return UDMessageDlg(QString::fromStdString(msg), kind, buttons, parent);
}

} // namespace vx
