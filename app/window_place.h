#pragma once
// Where the wizard goes on the screen. Pure functions.
#include <QPoint>
#include <QRect>

namespace vx {

// The top-left corner for a window whose outer frame is `frame`, moved as little as needed so
// that the whole frame lies inside `available` (the screen without task bars); a frame larger
// than the area keeps its top-left corner (title bar and left edge) inside it.
QPoint PlaceInside(const QRect& available, const QRect& frame);

} // namespace vx
