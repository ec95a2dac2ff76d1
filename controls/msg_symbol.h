#pragma once
// The message dialog's symbol: drawn as a flat button that fills the picture column, but only
// a picture. Accessibility tools meet it as a graphic named by its accessible name.
#include <QToolButton>

namespace vx {

class TMsgSymbol : public QToolButton {
    Q_OBJECT
  public:
    explicit TMsgSymbol(QWidget* parent = nullptr);
};

} // namespace vx
