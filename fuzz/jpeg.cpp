// Random bytes as a picture for the image control: the first byte chooses the decoder options
// (scale, grey, 8-bit output, speed), the rest is the JPEG data. Decoding ends with a null
// image or with one of the asked-for format within the size limit; it never ends the process.
#include "require.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QImage>

#include "controls/jpeg_decode.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "jpeg", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    vx::JpegOptions options;
    options.scale = static_cast<vx::JpegScale>(1 << (data[0] & 3));
    options.grayscale = (data[0] & 4) != 0;
    options.pixelFormat =
        (data[0] & 8) != 0 ? vx::JpegPixelFormat::Bit8 : vx::JpegPixelFormat::Bit24;
    options.performance =
        (data[0] & 16) != 0 ? vx::JpegPerformance::BestSpeed : vx::JpegPerformance::BestQuality;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const QImage image = vx::DecodeJpeg(bytes, options);
    if (image.isNull())
        return 0;
    const int limit = static_cast<int>(vx::kMaxJpegSide) / static_cast<int>(options.scale);
    Require(image.width() >= 1 && image.height() >= 1 && image.width() <= limit &&
                image.height() <= limit,
            "image size outside the limit");
    if (options.pixelFormat == vx::JpegPixelFormat::Bit8)
        Require(image.format() == QImage::Format_Indexed8 ||
                    (options.grayscale && image.format() == QImage::Format_Grayscale8),
                "8-bit output neither indexed nor grey");
    else if (options.grayscale)
        Require(image.format() == QImage::Format_Grayscale8, "grey output not greyscale");
    return 0;
}
