#pragma once
// Accessibility for the controls that paint their own contents: the text sheet reads as static
// text (its shown page, without style codes, as name and through the text interface), the
// message symbol as a named picture. Installed once, by the first control that needs it.
#include <QString>

class QObject;
class QAccessibleInterface;

namespace vx {

// The factory for QAccessible::installFactory; nullptr for every other class.
QAccessibleInterface* ControlsAccessibleFactory(const QString& className, QObject* object);
// Installs the factory on the first call; later calls do nothing.
void InstallControlsAccessibility();

} // namespace vx
