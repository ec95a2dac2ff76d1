#pragma once
// TAdvImage: a picture from a file (bitmap, JPEG or another format Qt reads), optionally
// fitted (never enlarged) and centred, in an optional raised 3-D frame, with a caption line
// and a second background colour for the checked state.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <stdexcept>

#include "controls/image_layout.h"
#include "controls/jpeg_decode.h"

namespace vx {

enum class TImageType { itBmp, itGif, itJpeg, itUnknown };

// A load error other than a missing file or content that is not a picture (e.g. a read error).
class ImageLoadError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TAdvImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString ImageName READ ImageName WRITE setImageName)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(bool ShowFrame3D READ ShowFrame3D WRITE setShowFrame3D)
    Q_PROPERTY(bool StretchRatio READ StretchRatio WRITE setStretchRatio)
    Q_PROPERTY(bool CenterView READ CenterView WRITE setCenterView)
    Q_PROPERTY(bool ShowEmptyLabel READ ShowEmptyLabel WRITE setShowEmptyLabel)
    Q_PROPERTY(bool JPEGGrayscale READ JPEGGrayscale WRITE setJPEGGrayscale)
    Q_PROPERTY(bool JPEGSmoothing READ JPEGSmoothing WRITE setJPEGSmoothing)
    Q_PROPERTY(
        bool JPEGProgressiveEncoding READ JPEGProgressiveEncoding WRITE setJPEGProgressiveEncoding)
    Q_PROPERTY(
        int JPEGCompressionQuality READ JPEGCompressionQuality WRITE setJPEGCompressionQuality)
    Q_PROPERTY(
        bool JPEGProgressiveDisplay READ JPEGProgressiveDisplay WRITE setJPEGProgressiveDisplay)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE setChecked)
    Q_PROPERTY(QColor CheckColor READ CheckColor WRITE setCheckColor)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(int GifAnimateSpeed READ GifAnimateSpeed WRITE setGifAnimateSpeed)
    Q_PROPERTY(QString EmptyLabel READ EmptyLabel WRITE setEmptyLabel)

  public:
    explicit TAdvImage(QWidget* parent = nullptr);

    TImageType ImageType() const { return type_; }
    const QImage& Picture() const { return picture_; }
    // Where the picture was last placed (0, 0, 0, 0 after clearing).
    PixRect ImageRect() const { return imageRect_; }

    QString ImageName() const { return imageName_; }
    // Loads an existing file; a missing file or an empty name clears the picture and the name.
    void setImageName(const QString& name);
    // Loads a file without touching ImageName. The format follows the extension; a missing
    // file, an unknown extension or content that is not a picture leave the picture empty.
    // Throws ImageLoadError when an existing file cannot be read.
    void LoadImage(const QString& fileName);

    int BevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int v) { SetAndRepaint(bevelWidth_, v); }
    bool ShowFrame3D() const { return showFrame3D_; }
    void setShowFrame3D(bool v) { SetAndRepaint(showFrame3D_, v); }
    bool StretchRatio() const { return stretchRatio_; }
    void setStretchRatio(bool v) { SetAndRepaint(stretchRatio_, v); }
    bool CenterView() const { return centerView_; }
    void setCenterView(bool v) { SetAndRepaint(centerView_, v); }
    bool ShowEmptyLabel() const { return showEmptyLabel_; }
    void setShowEmptyLabel(bool v) { SetAndRepaint(showEmptyLabel_, v); }

    // Decoder options: they apply to the next JPEG loaded, never re-decode the current one.
    JpegPixelFormat JPEGPixelFormat() const { return jpeg_.pixelFormat; }
    void setJPEGPixelFormat(JpegPixelFormat v) { SetAndRepaint(jpeg_.pixelFormat, v); }
    JpegScale JPEGScale() const { return jpeg_.scale; }
    void setJPEGScale(JpegScale v) { SetAndRepaint(jpeg_.scale, v); }
    bool JPEGGrayscale() const { return jpeg_.grayscale; }
    void setJPEGGrayscale(bool v) { SetAndRepaint(jpeg_.grayscale, v); }
    JpegPerformance JPEGPerformance() const { return jpeg_.performance; }
    void setJPEGPerformance(JpegPerformance v) { SetAndRepaint(jpeg_.performance, v); }
    bool JPEGSmoothing() const { return jpegSmoothing_; } // stored only
    void setJPEGSmoothing(bool v) { SetAndRepaint(jpegSmoothing_, v); }
    bool JPEGProgressiveEncoding() const { return jpegProgressiveEncoding_; } // stored only
    void setJPEGProgressiveEncoding(bool v) { SetAndRepaint(jpegProgressiveEncoding_, v); }
    int JPEGCompressionQuality() const { return jpegQuality_; } // stored only
    void setJPEGCompressionQuality(int v) { jpegQuality_ = v; }
    // With it on, every change of a non-empty JPEG picture repaints at once.
    bool JPEGProgressiveDisplay() const { return jpegProgressiveDisplay_; }
    void setJPEGProgressiveDisplay(bool v) { jpegProgressiveDisplay_ = v; }

    QString Caption() const { return caption_; }
    void setCaption(const QString& value);
    bool Checked() const { return checked_; }
    void setChecked(bool value);
    QColor CheckColor() const { return checkColor_; }
    void setCheckColor(const QColor& v) { SetAndRepaint(checkColor_, v); }
    QColor Color() const; // the background; the parent's colour unless set
    void setColor(const QColor& value);
    int GifAnimateSpeed() const { return gifAnimateSpeed_; } // stored only, no repaint
    void setGifAnimateSpeed(int v) { gifAnimateSpeed_ = v; }
    QString EmptyLabel() const { return emptyLabel_; }
    void setEmptyLabel(const QString& v) { SetAndRepaint(emptyLabel_, v); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    template <typename T> void SetAndRepaint(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        update();
    }
    void SetPicture(const QImage& image, TImageType type);
    void ClearPicture();
    PixRect PlaceImage() const;
    void PaintBackgroundAndCaption(class QPainter& p);

    QImage picture_;
    TImageType type_ = TImageType::itUnknown;
    PixRect imageRect_;
    QString imageName_;
    int bevelWidth_ = 1;
    bool showFrame3D_ = false;
    bool stretchRatio_ = false;
    bool centerView_ = false;
    bool showEmptyLabel_ = false;
    JpegOptions jpeg_;
    bool jpegSmoothing_ = false;
    bool jpegProgressiveEncoding_ = false;
    int jpegQuality_ = 0;
    bool jpegProgressiveDisplay_ = false;
    QString caption_;
    bool checked_ = false;
    QColor checkColor_{255, 0, 0};
    int gifAnimateSpeed_ = 10;
    QString emptyLabel_ = QStringLiteral("Empty");
};

} // namespace vx
