#pragma once
// Turns a Windows colour reference (0x00BBGGRR) into a Qt colour. For Qt targets only.
#include <QColor>

#include "transfer/colors.h"

namespace vx {

inline QColor ToQColor(ColorRef c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

} // namespace vx
