#pragma once
// The platform's default interface font at 8 point: what a fresh drawing surface holds.
#include <QFont>

namespace vx {

QFont DefaultInterfaceFont();
// Pixel height of that font plus 3: the text sheet's default line distance.
int DefaultLineHeight();

} // namespace vx
