/*
 * Every event delivery runs inside RunGuarded, so a throwing handler yields an error box, not a
 * dead loop.
 */
#include "app/application.h"

#include "app/error_box.h"

namespace vx {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vextupdate"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // If the handler throws, handled stays false and the event counts as unhandled.
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace vx
