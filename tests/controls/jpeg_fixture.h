#pragma once
// Writes real JPEG files with libjpeg for the image tests.
#include <QColor>
#include <QString>
#include <functional>

namespace vx::test {

// A w x h colour JPEG whose pixel (x, y) has colour(x, y); returns false on failure.
bool WriteJpeg(const QString& path, int w, int h, const std::function<QColor(int, int)>& colour,
               int quality = 90);

// Four coloured quadrants: red, green, blue, yellow.
QColor Quadrants(int x, int y, int w, int h);

} // namespace vx::test
