#pragma once
// UDMessageDlg: asks or tells the user through a fresh TUDMsgDlg and returns the button's
// result (1 OK, 2 Cancel or close box, 6 Yes, 7 No). Kinds and button flags: msg_layout.h.
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace vx {

// Shows the dialog modally over `parent` (the active window when none is given).
int UDMessageDlg(const QString& msg, int kind, std::uint16_t buttons, QWidget* parent = nullptr);
int UDMessageDlg(const std::string& msg, int kind, std::uint16_t buttons,
                 QWidget* parent = nullptr); // UTF-8

// Test seam. While answers are queued, UDMessageDlg shows nothing: it records the call and
// returns the next queued answer. Production code never queues answers.
struct UDMessageCall {
    QString msg;
    int kind = 0;
    std::uint16_t buttons = 0;
};

class UDMessageSeam {
  public:
    static void setNextAnswer(int result); // appends to the queue
    static int pendingAnswers();
    static const std::vector<UDMessageCall>& calls();
    static void reset(); // empties the queue, the recorded calls and the action
    // Runs while a queued answer is given, as if it happened while the question was open.
    static void setWhileAsked(std::function<void(const UDMessageCall&)> action);
};

} // namespace vx
