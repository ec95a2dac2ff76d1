/*
 * Writes real JPEG files through libjpeg for the image tests. WriteJpeg sets up an RGB compressor
 * for the given size and quality. It then fills one reused scanline per row from the colour
 * callback and hands it to libjpeg until every row is written. Quadrants is one such callback,
 * colouring the four quarters of a w x h picture.
 */
#include "jpeg_fixture.h"

#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace vx::test {

bool WriteJpeg(const QString& path, int w, int h, const std::function<QColor(int, int)>& colour,
               int quality) {
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // This must come after in_color_space is set, because libjpeg chooses its defaults from the
    // input colour space.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(w) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < w; ++x) {
            const QColor c = colour(x, y);
            row[x * 3] = static_cast<JSAMPLE>(c.red());
            row[x * 3 + 1] = static_cast<JSAMPLE>(c.green());
            row[x * 3 + 2] = static_cast<JSAMPLE>(c.blue());
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

QColor Quadrants(int x, int y, int w, int h) {
    // Halves use integer division: for w = 64, columns 32 and up form the right half, and for an
    // odd w = 5 the right half gets three columns.
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom)
        return Qt::red;
    if (right && !bottom)
        return Qt::green;
    if (!right)
        return Qt::blue;
    return Qt::yellow;
}

} // namespace vx::test
