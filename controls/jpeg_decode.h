#pragma once
// JPEG decoding with libjpeg-turbo and the decoder options the image control offers.
// Corrupt data never ends the process: libjpeg's errors come back as a null image.
#include <QByteArray>
#include <QImage>

namespace vx {

enum class JpegScale { Full = 1, Half = 2, Quarter = 4, Eighth = 8 };
enum class JpegPixelFormat { Bit24, Bit8 };
enum class JpegPerformance { BestQuality, BestSpeed };

struct JpegOptions {
    JpegScale scale = JpegScale::Full;
    bool grayscale = false;
    JpegPixelFormat pixelFormat = JpegPixelFormat::Bit24;
    JpegPerformance performance = JpegPerformance::BestQuality;
};

constexpr unsigned kMaxJpegSide = 16384;

// Decodes `data`; a null image for anything that is not a decodable JPEG or is larger than
// kMaxJpegSide on a side. 8-bit output is an indexed image with a quantised palette.
QImage DecodeJpeg(const QByteArray& data, const JpegOptions& options = {});

} // namespace vx
