#include "app/wizard_dialogs.h"

#include <QMessageBox>

namespace vx {

void WarnError(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Warnung"), text);
}

} // namespace vx
