// The image control with real picture files: JPEGs written with libjpeg, a bitmap, bad files.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/adv_image.h"
#include "jpeg_fixture.h"

using namespace vx;

namespace {

// Checks each colour channel within a tolerance and ignores alpha, because lossy JPEG coding
// shifts colours a little; the default allows 40 per channel.
bool Near(QRgb a, QColor b, int tol = 40) {
    return std::abs(qRed(a) - b.red()) <= tol && std::abs(qGreen(a) - b.green()) <= tol &&
           std::abs(qBlue(a) - b.blue()) <= tol;
}

// On failure, QVERIFY records it and returns only from this helper, not from the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestAdvImage : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void defaults();
    void decodeOptions_data();
    void decodeOptions();
    void badFilesGiveAnEmptyPicture_data();
    void badFilesGiveAnEmptyPicture();
    void sizeBound();
    void imageNameAndFormats();
    void fitsIntoTheControl_data();
    void fitsIntoTheControl();
    void centresAndFillsBands();
    void frameCaptionAndEmptyLabel();

  private:
    // The directory lives as long as the test object, so files written by one test remain for
    // later ones. centresAndFillsBands reuses fit_1000x400.jpg from fitsIntoTheControl, which must
    // therefore run first; slots run in declaration order.
    QTemporaryDir dir_;
    QString jpeg_; // 64 x 48 quadrants
    QString path(const QString& name) const { return dir_.filePath(name); }
};

// Runs once before every other slot and its data function, so jpeg_ already exists when
// badFilesGiveAnEmptyPicture_data reads it.
void TestAdvImage::initTestCase() {
    QVERIFY(dir_.isValid());
    jpeg_ = path("quadrants.jpg");
    QVERIFY(
        test::WriteJpeg(jpeg_, 64, 48, [](int x, int y) { return test::Quadrants(x, y, 64, 48); }));
}

void TestAdvImage::defaults() {
    TAdvImage img;
    QCOMPARE(img.ImageType(), TImageType::itUnknown);
    QCOMPARE(img.BevelWidth(), 1);
    QCOMPARE(img.CheckColor(), QColor(255, 0, 0));
    QCOMPARE(img.GifAnimateSpeed(), 10);
    QCOMPARE(img.EmptyLabel(), QStringLiteral("Empty"));
    QVERIFY(!img.ShowFrame3D() && !img.StretchRatio() && !img.CenterView() &&
            !img.ShowEmptyLabel() && !img.Checked() && !img.JPEGGrayscale());
    QCOMPARE(img.JPEGScale(), JpegScale::Full);
    QCOMPARE(img.JPEGPixelFormat(), JpegPixelFormat::Bit24);
    QCOMPARE(img.JPEGPerformance(), JpegPerformance::BestQuality);
    QCOMPARE(img.JPEGCompressionQuality(), 0);
}

// The scale column is cast straight to JpegScale, so these rows assume its values are the divisors
// 1, 2, 4 and 8; the eighth row expects 64 / 8 by 48 / 8 = 8 x 6.
void TestAdvImage::decodeOptions_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("eightBit");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<QSize>("size");
    QTest::newRow("full") << 1 << false << false << false << QSize(64, 48);
    QTest::newRow("half") << 2 << false << false << false << QSize(32, 24);
    QTest::newRow("quarter") << 4 << false << false << false << QSize(16, 12);
    QTest::newRow("eighth") << 8 << false << false << false << QSize(8, 6);
    QTest::newRow("grey") << 1 << true << false << false << QSize(64, 48);
    QTest::newRow("8-bit") << 1 << false << true << false << QSize(64, 48);
    QTest::newRow("grey 8-bit half") << 2 << true << true << false << QSize(32, 24);
    QTest::newRow("fast") << 1 << false << false << true << QSize(64, 48);
}

void TestAdvImage::decodeOptions() {
    QFETCH(int, scale);
    QFETCH(bool, grey);
    QFETCH(bool, eightBit);
    QFETCH(bool, fast);
    QFETCH(QSize, size);
    TAdvImage img;
    img.setJPEGScale(static_cast<JpegScale>(scale));
    img.setJPEGGrayscale(grey);
    img.setJPEGPixelFormat(eightBit ? JpegPixelFormat::Bit8 : JpegPixelFormat::Bit24);
    img.setJPEGPerformance(fast ? JpegPerformance::BestSpeed : JpegPerformance::BestQuality);
    img.LoadImage(jpeg_);
    QCOMPARE(img.ImageType(), TImageType::itJpeg);
    const QImage& pic = img.Picture();
    QCOMPARE(pic.size(), size);
    if (eightBit) {
        QCOMPARE(pic.format(), QImage::Format_Indexed8);
        QVERIFY(pic.colorCount() > 0 && pic.colorCount() <= 256);
    }
    const int w = pic.width(), h = pic.height();
    // Each probe sits in the middle of a quadrant, away from the edges where JPEG blurs
    // neighbouring colours. For 64 x 48 the probes are (16, 12), (48, 12), (16, 36) and (48, 36),
    // matching red, green, blue and yellow below.
    const QPoint probes[] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    const QColor want[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
        const QRgb px = pic.pixel(probes[i]);
        // Greyscale loses the hue, so only equal channels are checked, not which grey.
        if (grey) {
            QVERIFY(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
        } else {
            // The 8-bit palette moves colours further, hence the wider tolerance; the failure
            // message gives the probe index and the pixel in hex.
            QVERIFY2(Near(px, want[i], eightBit ? 60 : 40),
                     qPrintable(QString("%1: %2").arg(i).arg(px, 8, 16)));
        }
    }
    // Options change later loads only.
    img.setJPEGScale(JpegScale::Full);
    QCOMPARE(img.Picture().size(), size);
}

void TestAdvImage::badFilesGiveAnEmptyPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QFile f(jpeg_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    QByteArray badHeader = good;
    // Overwrites bytes 2 to 199 but keeps the two-byte start marker, so the file still begins like
    // a JPEG.
    for (int i = 2; i < 200 && i < badHeader.size(); ++i)
        badHeader[i] = static_cast<char>(0xFF - i);
    QTest::newRow("text in a .jpg") << "text.jpg" << QByteArray("kein Bild, nur Text\r\n");
    QTest::newRow("corrupt header") << "corrupt.jpg" << badHeader;
    QTest::newRow("only the start marker") << "soi.jpeg" << QByteArray("\xFF\xD8", 2);
    // A valid start whose picture data is cut off: libjpeg would fill the rest with grey.
    const qsizetype scan = good.indexOf(QByteArray("\xFF\xDA", 2));
    QVERIFY(scan > 0);
    QTest::newRow("cut in the tables") << "tables.jpg" << good.left(scan / 2);
    QTest::newRow("picture data cut off") << "wizards.jpg" << good.left((scan + good.size()) / 2);
    // Dropping the last 40 bytes also removes the FF D9 end marker.
    QTest::newRow("cut off near the end") << "cut.jpg" << good.left(good.size() - 40);
    QTest::newRow("picture data cut off, end marker after it")
        << "marker.jpg" << good.left((scan + good.size()) / 2) + QByteArray("\xFF\xD9", 2);
    QTest::newRow("empty .jpg") << "empty.jpg" << QByteArray();
    QTest::newRow("text in a .bmp") << "text.bmp" << QByteArray("BM but not really");
    QTest::newRow("text in a .png") << "text.png" << QByteArray("no png");
    // A valid JPEG under an unknown extension must still be rejected, so the format is chosen by
    // the extension.
    QTest::newRow("unknown extension") << "picture.xyz" << good;
}

void TestAdvImage::badFilesGiveAnEmptyPicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    WriteFile(path(name), bytes);
    TAdvImage img;
    // A good picture is loaded first, so the bad load is shown to clear an existing picture rather
    // than merely leave an empty one.
    img.resize(100, 100);
    img.LoadImage(jpeg_);
    QVERIFY(!img.Picture().isNull());
    img.LoadImage(path(name)); // replaces the picture, throws nothing
    QVERIFY(img.Picture().isNull());
    QCOMPARE(img.ImageType(), TImageType::itUnknown);
    // Painting the control with the empty picture must not fail either.
    img.grab();
}

void TestAdvImage::sizeBound() {
    const QString ok = path("wide_ok.jpg"), tooWide = path("too_wide.jpg");
    // A width of 16384 must load and 16385 must not, which pins the width limit; quality 10 keeps
    // these wide files small.
    QVERIFY(test::WriteJpeg(
        ok, 16384, 8, [](int, int) { return QColor(Qt::gray); }, 10));
    QVERIFY(test::WriteJpeg(
        tooWide, 16385, 8, [](int, int) { return QColor(Qt::gray); }, 10));
    TAdvImage img;
    img.LoadImage(ok);
    QCOMPARE(img.Picture().size(), QSize(16384, 8));
    img.LoadImage(tooWide);
    QVERIFY(img.Picture().isNull());
}

void TestAdvImage::imageNameAndFormats() {
    TAdvImage img;
    // A name whose file cannot be loaded is not kept.
    img.setImageName(path("missing.jpg"));
    QCOMPARE(img.ImageName(), QString());
    QVERIFY(img.Picture().isNull());

    img.setImageName(jpeg_);
    QCOMPARE(img.ImageName(), jpeg_);
    QCOMPARE(img.ImageType(), TImageType::itJpeg);
    img.LoadImage(path("missing.jpg")); // the name stays, the picture goes
    QCOMPARE(img.ImageName(), jpeg_);
    QVERIFY(img.Picture().isNull());

    QImage source(20, 10, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QVERIFY(source.save(path("pic.bmp"), "BMP"));
    QVERIFY(source.save(path("pic.png"), "PNG"));
    QVERIFY(source.save(path("png_named.bmp"), "PNG")); // the extension decides the format
    img.LoadImage(path("pic.bmp"));
    QCOMPARE(img.ImageType(), TImageType::itBmp);
    QCOMPARE(img.Picture().size(), QSize(20, 10));
    img.LoadImage(path("pic.png"));
    // A PNG loads, but it gets no type of its own.
    QCOMPARE(img.ImageType(), TImageType::itUnknown);
    QCOMPARE(img.Picture().size(), QSize(20, 10));
    img.LoadImage(path("png_named.bmp"));
    QVERIFY(img.Picture().isNull());
    // A directory with a picture extension also gives a null picture.
    QDir().mkpath(path("folder.jpg"));
    img.LoadImage(path("folder.jpg"));
    QVERIFY(img.Picture().isNull());
}

// Each row gives the expected rect, with the ratio kept and nothing enlarged. 300 x 600 at 139
// wide becomes 600 * 139 / 300 = 278 high. 200 x 900 would be 625 high at full width, which is too
// tall, so the height becomes 380 and the width 200 * 380 / 900 = 84.
void TestAdvImage::fitsIntoTheControl_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("300x600") << QSize(300, 600) << QSize(139, 380) << QRect(0, 0, 139, 278);
    QTest::newRow("400x1000") << QSize(400, 1000) << QSize(139, 380) << QRect(0, 0, 139, 347);
    QTest::newRow("1000x400") << QSize(1000, 400) << QSize(100, 380) << QRect(0, 0, 100, 40);
    QTest::newRow("200x900") << QSize(200, 900) << QSize(139, 380) << QRect(0, 0, 84, 380);
    QTest::newRow("small") << QSize(100, 100) << QSize(139, 380) << QRect(0, 0, 100, 100);
}

void TestAdvImage::fitsIntoTheControl() {
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(QRect, placed);
    // The file is named by its size, so centresAndFillsBands can reuse fit_1000x400.jpg.
    const QString file = path(QString("fit_%1x%2.jpg").arg(picture.width()).arg(picture.height()));
    QVERIFY(test::WriteJpeg(file, picture.width(), picture.height(),
                            [](int, int) { return QColor(Qt::blue); }));
    TAdvImage img;
    img.resize(control);
    img.setColor(Qt::white);
    img.setStretchRatio(true);
    img.LoadImage(file);
    const QImage shot = img.grab().toImage();
    const PixRect r = img.ImageRect();
    // PixRect has an exclusive right and bottom, while QRect::right() and bottom() are inclusive.
    // So placed.right() is the last picture column and right() + 1 is the first band column.
    QCOMPARE(QRect(r.left, r.top, r.width(), r.height()), placed);
    QVERIFY(Near(shot.pixel(placed.right(), placed.bottom()), Qt::blue));
    // A band is checked only where the control is larger than the placed picture.
    if (placed.right() + 1 < control.width())
        QVERIFY(Near(shot.pixel(placed.right() + 1, 0), Qt::white));
    if (placed.bottom() + 1 < control.height())
        QVERIFY(Near(shot.pixel(0, placed.bottom() + 1), Qt::white));
}

void TestAdvImage::centresAndFillsBands() {
    const QString file = path("square.jpg");
    QVERIFY(test::WriteJpeg(file, 100, 100, [](int, int) { return QColor(Qt::blue); }));
    TAdvImage img;
    img.resize(139, 380);
    img.setColor(QColor(0x00, 0x66, 0x30));
    img.setCenterView(true);
    img.LoadImage(file);
    QImage shot = img.grab().toImage();
    // Centred with integer halves: 139 / 2 - 100 / 2 = 19 and 380 / 2 - 100 / 2 = 140. The picture
    // therefore covers columns 19 to 118 and rows 140 to 239.
    QCOMPARE(img.ImageRect(), (PixRect{19, 140, 119, 240}));
    QVERIFY(Near(shot.pixel(19, 140), Qt::blue));
    QVERIFY(Near(shot.pixel(118, 239), Qt::blue));
    // One pixel outside each side of the picture must have the band colour; the tolerance is tight
    // because the band is painted, not decoded.
    for (QPoint p : {QPoint(18, 150), QPoint(119, 150), QPoint(50, 139), QPoint(50, 240)})
        QVERIFY(Near(shot.pixel(p), QColor(0x00, 0x66, 0x30), 2));
    // With Checked set, the test expects the default CheckColor red where the bands were, while
    // the middle of the picture stays blue.
    img.setChecked(true);
    shot = img.grab().toImage();
    QVERIFY(Near(shot.pixel(5, 5), Qt::red, 2));
    QVERIFY(Near(shot.pixel(130, 370), Qt::red, 2));
    QVERIFY(Near(shot.pixel(60, 190), Qt::blue));

    // Without StretchRatio a large picture is drawn at its own size from the corner, clipped.
    img.setCenterView(false);
    img.LoadImage(path("fit_1000x400.jpg"));
    shot = img.grab().toImage();
    // Neither centred nor stretched, the rect is the picture's own 1000 x 400 at the origin, so
    // the control's last pixel (138, 379) still shows the picture.
    QCOMPARE(img.ImageRect(), (PixRect{0, 0, 1000, 400}));
    QVERIFY(Near(shot.pixel(138, 379), Qt::blue));
}

void TestAdvImage::frameCaptionAndEmptyLabel() {
    QWidget parent;
    parent.resize(139, 200);
    // The parent owns the control and deletes it; the test only keeps a reference.
    TAdvImage& img = *new TAdvImage(&parent);
    img.resize(139, 200);
    // The parent gets a white background, so an unpainted control reads as pure white at its
    // centre.
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    parent.setPalette(pal);

    // Empty: nothing drawn, the parent shows through; with the label, "Empty" in the middle.
    QImage shot = parent.grab().toImage();
    QCOMPARE(shot.pixel(70, 100), qRgb(255, 255, 255));
    img.setShowEmptyLabel(true);
    shot = parent.grab().toImage();
    // Counts dark pixels in a 60 x 30 box around the centre (70, 100), which detects the label
    // without relying on exact glyph shapes.
    int ink = 0;
    for (int y = 85; y < 115; ++y)
        for (int x = 40; x < 100; ++x)
            ink += qGray(shot.pixel(x, y)) < 128;
    QVERIFY(ink > 10);
    shot.save("/tmp/vx_image_empty.png");

    img.setShowFrame3D(true);
    img.setBevelWidth(2);
    img.setStretchRatio(true);
    img.setCenterView(true);
    img.setColor(QColor(0x00, 0x66, 0x30));
    img.setCaption(QStringLiteral("Eine sehr lange Bildunterschrift"));
    img.LoadImage(jpeg_);
    shot = parent.grab().toImage();
    shot.save("/tmp/vx_image_jpeg.png");
    // With the 3D frame, the top-left corner takes the palette's Light colour and the bottom-right
    // corner the Dark colour.
    QCOMPARE(shot.pixel(0, 0), parent.palette().color(QPalette::Light).rgb());
    QCOMPARE(shot.pixel(138, 199), parent.palette().color(QPalette::Dark).rgb());
    const PixRect r = img.ImageRect();
    // The 64 x 48 picture is smaller than the area, so it keeps its width. It must also lie inside
    // the 2-pixel bevel on both sides; right is exclusive, so the limit is 139 - 2 = 137.
    QCOMPARE(r.width(), 64);
    QVERIFY(r.left >= 2 && r.right <= 137);
    // The caption is lifted by BevelWidth and cut to the width: ink in its row, on the colour.
    const int th = QFontMetrics(img.font()).height();
    ink = 0;
    // Scans the rows from one text height above the bottom bevel down to it, across the columns
    // between the side bevels.
    for (int y = 200 - th - 2; y < 198; ++y)
        for (int x = 2; x < 137; ++x)
            ink += qGray(shot.pixel(x, y)) < 60;
    QVERIFY(ink > 20);
}

QTEST_MAIN(TestAdvImage)
#include "test_adv_image.moc"
