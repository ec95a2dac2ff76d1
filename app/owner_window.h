#pragma once
// The native window that the shell's starts belong to (platform::OwnerWindow): the wizard's
// top-level window on Windows, so a consent prompt comes up in front of it. Elsewhere nothing
// uses it, and no native window is made for it.
#include <QWidget>

#include "platform/process.h"

namespace vx {

inline platform::OwnerWindow OwnerWindowOf(QWidget* widget) {
#ifdef _WIN32
    return reinterpret_cast<platform::OwnerWindow>(widget->window()->winId());
#else
    (void)widget;
    return nullptr;
#endif
}

} // namespace vx
