#include "tools/make-sample-host/sample_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <jpeglib.h>

namespace vx {

namespace {

// RGB rows: the frame's dark green (0, 103, 48) at the top, white at the bottom, and three
// soft rings in the upper half.
std::vector<unsigned char> Pixels() {
    const int w = kSamplePictureWidth, h = kSamplePictureHeight;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    const double top[3] = {0, 103, 48};
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        for (int x = 0; x < w; ++x) {
            double mix = 0;
            const double cx = w * 0.55, cy = h * 0.28;
            const double r = std::hypot(x - cx, y - cy);
            for (double ring : {28.0, 46.0, 64.0}) {
                const double d = std::fabs(r - ring);
                if (d < 3.0)
                    mix = std::max(mix, 0.45 * (1.0 - d / 3.0));
            }
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c) {
                const double base = top[c] + (255.0 - top[c]) * t;
                p[c] = static_cast<unsigned char>(std::lround(base + (255.0 - base) * mix));
            }
        }
    }
    return rgb;
}

} // namespace

bool WriteSamplePicture(const std::string& path) {
    std::vector<unsigned char> rgb = Pixels();

    // Encoding into memory leaves libjpeg nothing to fail on (its default error handler would
    // end the process); the file is written afterwards with ordinary error checks.
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &jpeg, &jpegSize);
    cinfo.image_width = kSamplePictureWidth;
    cinfo.image_height = kSamplePictureHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(cinfo.next_scanline) *
                            kSamplePictureWidth * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(jpegSize));
    out.close();
    std::free(jpeg);
    return static_cast<bool>(out);
}

} // namespace vx
