/*
 * Builds the interface font from the application's font at 8 point, and derives the line height
 * from it.
 */
#include "controls/default_font.h"

#include <QApplication>
#include <QFontMetrics>

namespace vx {

QFont DefaultInterfaceFont() {
    QFont f = QApplication::font();
    f.setPointSize(8);
    return f;
}

int DefaultLineHeight() {
    return QFontMetrics(DefaultInterfaceFont()).height() + 3;
}

} // namespace vx
