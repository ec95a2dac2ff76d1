#pragma once
// The application object: titled "Vextupdate"; an exception that leaves an event handler is
// shown in the standard error box and the event loop goes on.
#include <QApplication>

namespace vx {

class TApplication : public QApplication {
  public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vx
