#include "app/window_place.h"

#include <algorithm>

namespace vx {

QPoint PlaceInside(const QRect& available, const QRect& frame) {
    int x = frame.x();
    int y = frame.y();
    // Right and bottom edges first, then left and top win where the window is too large.
    x = std::min(x, available.x() + available.width() - frame.width());
    y = std::min(y, available.y() + available.height() - frame.height());
    x = std::max(x, available.x());
    y = std::max(y, available.y());
    return {x, y};
}

} // namespace vx
