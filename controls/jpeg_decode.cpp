#include "controls/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

namespace vx {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool cutOff = false;    // the data ended before the picture did
    bool finishing = false; // past the last scanline: only the end marker can be missing
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void SilentMessage(j_common_ptr) {}

// libjpeg only warns when the data ends early, or a marker cuts a scan short, and fills the
// rest of the picture with grey;
// such a file is as unusable as any other invalid one, and decoding stops at once rather than
// filling a picture of up to 16384 x 16384 pixels from a few bytes.
void NoteMessage(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0) {
        ++err->pub.num_warnings;
        if (err->pub.msg_code == JWRN_JPEG_EOF || err->pub.msg_code == JWRN_HIT_MARKER) {
            err->cutOff = true;
            if (!err->finishing)
                std::longjmp(err->jump, 1);
        }
    }
}

// Adobe writes CMYK inverted; libjpeg hands it over as stored.
QRgb CmykToRgb(const JSAMPLE* px, bool inverted) {
    int c = px[0], m = px[1], y = px[2], k = px[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

// Everything that libjpeg may jump out of lives here; no object with a destructor is created
// between setjmp and the decode's end, so the jump skips nothing.
bool Decode(jpeg_decompress_struct& cinfo, ErrorManager& err, const QByteArray& data,
            const JpegOptions& options, QImage& out) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxJpegSide ||
        cinfo.image_height > kMaxJpegSide)
        return false;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool inverted = cinfo.saw_Adobe_marker;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(options.scale);
    if (options.performance == JpegPerformance::BestSpeed) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (options.grayscale || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else
        cinfo.out_color_space = JCS_RGB;
    const bool quantize = options.pixelFormat == JpegPixelFormat::Bit8 && !cmyk;
    if (quantize) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 256;
        cinfo.two_pass_quantize = TRUE;
    }
    jpeg_start_decompress(&cinfo);

    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    QImage::Format format = QImage::Format_RGB32;
    if (quantize)
        format = QImage::Format_Indexed8;
    else if (cinfo.out_color_space == JCS_GRAYSCALE)
        format = QImage::Format_Grayscale8;
    out = QImage(w, h, format);
    if (out.isNull())
        return false;

    const int comps = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * comps, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        uchar* dst = out.scanLine(y);
        const JSAMPLE* src = row[0];
        if (format == QImage::Format_RGB32) {
            auto* px = reinterpret_cast<QRgb*>(dst);
            for (int x = 0; x < w; ++x) {
                if (cmyk)
                    px[x] = CmykToRgb(src + x * 4, inverted);
                else
                    px[x] = qRgb(src[x * 3], src[x * 3 + 1], src[x * 3 + 2]);
            }
        } else {
            std::copy(src, src + w, dst);
        }
    }
    // A missing end marker alone, noticed only while finishing, leaves the picture whole.
    if (err.cutOff)
        return false;
    if (quantize) {
        QList<QRgb> table;
        for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
            if (cinfo.out_color_components == 1) {
                const int g = cinfo.colormap[0][i];
                table.append(qRgb(g, g, g));
            } else {
                table.append(
                    qRgb(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i]));
            }
        }
        out.setColorTable(table);
    }
    err.finishing = true;
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, const JpegOptions& options) {
    if (data.isEmpty())
        return {};
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = SilentMessage;
    err.pub.emit_message = NoteMessage;
    QImage out;
    const bool ok = Decode(cinfo, err, data, options, out);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        return {};
    if (!out.isNull() && options.grayscale && out.format() == QImage::Format_RGB32)
        out = out.convertToFormat(QImage::Format_Grayscale8); // CMYK sources
    if (!out.isNull() && options.pixelFormat == JpegPixelFormat::Bit8 &&
        out.format() == QImage::Format_RGB32)
        out = out.convertToFormat(QImage::Format_Indexed8);
    return out;
}

} // namespace vx
