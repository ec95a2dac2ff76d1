/*
 * Sets up the symbol so that it never takes keyboard focus.
 */
#include "controls/msg_symbol.h"

#include "controls/accessible.h"

namespace vx {

TMsgSymbol::TMsgSymbol(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    InstallControlsAccessibility();
}

} // namespace vx
