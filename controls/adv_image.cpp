/*
 * Loads, places and paints the picture of TAdvImage. setImageName and LoadImage read a file, pick
 * a decoder by its extension and store the result through SetPicture. paintEvent draws the frame,
 * then either the empty label or the picture at the rectangle from PlaceImage, then fills the
 * background around it and draws the caption. imageRect_ is written in paintEvent and read by
 * PaintBackgroundAndCaption, so that call must come after PlaceImage in the same paint.
 */
#include "controls/adv_image.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

namespace vx {

namespace {

// Turns exclusive right and bottom edges into a size: (2, 3, 10, 7) becomes a QRect at (2, 3) of 8
// by 4 pixels.
QRect ToQRect(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// Raised frame: light top and left edges, dark bottom and right, `width` pixels deep.
void DrawRaisedFrame(QPainter& p, int w, int h, int width, const QColor& light,
                     const QColor& dark) {
    // Each pass draws one ring, stopping at `width` or when the rings meet. With w = 3: i = 0
    // passes, i = 1 passes (1 < 2), i = 2 fails (2 < 1). The dark edges are drawn last, so they
    // win the bottom-left corner. The right edge starts at i + 1, so the top-right corner stays
    // light.
    for (int i = 0; i < width && i < w - i && i < h - i; ++i) {
        p.fillRect(ToQRect(i, i, w - i, i + 1), light);
        p.fillRect(ToQRect(i, i, i + 1, h - i), light);
        p.fillRect(ToQRect(i, h - i - 1, w - i, h - i), dark);
        p.fillRect(ToQRect(w - i - 1, i + 1, w - i, h - i), dark);
    }
}

// Fills (left, top) to (right, bottom) exclusive; an empty or inverted band fills nothing.
void FillBand(QPainter& p, int left, int top, int right, int bottom, const QColor& c) {
    if (right > left && bottom > top)
        p.fillRect(ToQRect(left, top, right, bottom), c);
}

} // namespace

TAdvImage::TAdvImage(QWidget* parent) : QWidget(parent) {}

QColor TAdvImage::Color() const {
    return palette().color(QPalette::Window);
}

void TAdvImage::setColor(const QColor& value) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
    update();
}

// An unchanged name returns at once, even if the file's contents changed since. A name that is not
// a regular file (missing, or a directory) clears everything.
void TAdvImage::setImageName(const QString& name) {
    if (name == imageName_)
        return;
    imageName_ = name;
    if (!name.isEmpty() && QFileInfo(name).isFile())
        LoadImage(name);
    else
        ClearPicture();
}

void TAdvImage::LoadImage(const QString& fileName) {
    const QFileInfo info(fileName);
    // Unlike ClearPicture, a missing file here empties only the picture: ImageName and ImageRect
    // keep their values.
    if (!info.isFile()) {
        SetPicture({}, TImageType::itUnknown);
        repaint();
        return;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ImageLoadError(
            QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(fileName).toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ImageLoadError(
            QStringLiteral("Datei %1 kann nicht gelesen werden").arg(fileName).toStdString());

    // The extension is lowercased, so "PHOTO.JPG" goes to DecodeJpeg with the current jpeg_
    // options. Other formats Qt lists are decoded too, but reported as itUnknown.
    const QByteArray ext = info.suffix().toLower().toLatin1();
    if (ext == "jpg" || ext == "jpeg") {
        SetPicture(DecodeJpeg(data, jpeg_), TImageType::itJpeg);
    } else if (ext == "bmp") {
        SetPicture(QImage::fromData(data, "BMP"), TImageType::itBmp);
    } else if (!ext.isEmpty() && QImageReader::supportedImageFormats().contains(ext)) {
        SetPicture(QImage::fromData(data, ext.constData()), TImageType::itUnknown);
    } else {
        SetPicture({}, TImageType::itUnknown);
    }
    repaint();
}

void TAdvImage::SetPicture(const QImage& image, TImageType type) {
    picture_ = image;
    // A null image always gives itUnknown, so a failed decode never reports itJpeg or itBmp.
    type_ = image.isNull() ? TImageType::itUnknown : type;
    if (type_ == TImageType::itJpeg && jpegProgressiveDisplay_)
        repaint();
}

void TAdvImage::ClearPicture() {
    SetPicture({}, TImageType::itUnknown);
    imageRect_ = {};
    imageName_.clear();
    repaint();
}

void TAdvImage::setCaption(const QString& value) {
    if (value == caption_)
        return;
    caption_ = value;
    repaint();
}

void TAdvImage::setChecked(bool value) {
    if (value == checked_)
        return;
    checked_ = value;
    repaint();
}

// The area is the widget minus the bevel on each side (when the frame shows) and minus one font
// line for the caption. With w = 100, h = 80, bevel 2 and a 15-pixel line, the area is (2, 2, 98,
// 63). The picture is sized into that area, then shifted by the bevel.
PixRect TAdvImage::PlaceImage() const {
    const int w = width(), h = height(), bw = bevelWidth_;
    PixRect area{0, 0, w, h};
    if (showFrame3D_)
        area = {bw, bw, w - bw, h - bw};
    if (!caption_.isEmpty())
        area.bottom -= QFontMetrics(font()).height();
    PixRect r = stretchRatio_
                    ? FitPicture(area.width(), area.height(), picture_.width(), picture_.height())
                    : PixRect{0, 0, picture_.width(), picture_.height()};
    if (showFrame3D_)
        r = {r.left + bw, r.top + bw, r.right + bw, r.bottom + bw};
    if (centerView_)
        r = CenterIn(area, r);
    return r;
}

void TAdvImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    if (showFrame3D_)
        DrawRaisedFrame(p, w, h, bevelWidth_, palette().color(QPalette::Light),
                        palette().color(QPalette::Dark));
    // With no picture, only the frame and the label are painted: no background bands are filled
    // and imageRect_ is not updated.
    if (picture_.isNull()) {
        if (showEmptyLabel_) {
            const QFontMetrics fm(font());
            const int x = (w - fm.horizontalAdvance(emptyLabel_)) / 2;
            const int y = (h - fm.height()) / 2;
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(x, y + fm.ascent(), emptyLabel_);
        }
        return;
    }
    imageRect_ = PlaceImage();
    const QRect target =
        ToQRect(imageRect_.left, imageRect_.top, imageRect_.right, imageRect_.bottom);
    // Stretching scales into the target with smoothing; otherwise the picture keeps its own size
    // at the target's top-left and may be clipped by the widget.
    if (stretchRatio_) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
    } else {
        p.drawImage(target.topLeft(), picture_);
    }
    PaintBackgroundAndCaption(p);
}

void TAdvImage::PaintBackgroundAndCaption(QPainter& p) {
    const int w = width(), h = height();
    const QColor brush = checked_ ? checkColor_ : Color();
    const int b = showFrame3D_ ? bevelWidth_ : 0;
    const PixRect& r = imageRect_;
    // Four bands around the picture, each owning one corner.
    FillBand(p, b, b, r.right, r.top, brush);
    FillBand(p, r.right, b, w - b, r.bottom, brush);
    FillBand(p, r.left, r.bottom, w - b, h - b, brush);
    FillBand(p, b, r.top, r.left, h - b, brush);
    if (caption_.isEmpty())
        return;
    const QFontMetrics fm(font());
    const auto measure = [&fm](const std::u32string& s) {
        return fm.horizontalAdvance(QString::fromStdU32String(s));
    };
    // The caption is cut to the width inside the bevels, measured in real pixels by the current
    // font.
    const QString text =
        QString::fromStdU32String(CutCaption(caption_.toStdU32String(), w - 2 * b, measure));
    const int tw = fm.horizontalAdvance(text);
    const int x = (w - tw) / 2;
    const int y = h - fm.height() - bevelWidth_;
    // Only the text's own box gets the background colour, so a short caption leaves the rest of
    // its line as painted before.
    p.fillRect(QRect(x, y, tw, fm.height()), brush);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(x, y + fm.ascent(), text);
}

} // namespace vx
