#pragma once
// The wizard's warnings and questions.
#include <QString>

class QWidget;

namespace vx {

// "Es ist ein Fehler aufgetreten" and similar: a warning with an OK button.
void WarnError(QWidget* parent, const QString& text);

} // namespace vx
