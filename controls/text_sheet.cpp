/*
 * Implements the text sheet widget. Setters store a property and repaint. Layout feeds the CR
 * LF-joined lines, the 0-based start and the widget's sizes to LayoutSheet, with a measure over
 * cached font metrics. paintEvent draws each placed line piece by piece, switching font and pen at
 * each code. Text and page changes also raise an accessibility NameChanged event.
 */
#include "controls/text_sheet.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "controls/accessible.h"
#include "controls/default_font.h"
#include "controls/sheet_text.h"

namespace vx {

namespace {

// Font metrics for the eight font variants a paint can meet, built on first use.
class MetricsCache {
  public:
    explicit MetricsCache(std::function<QFont(const TextStyle&)> font) : font_(std::move(font)) {}
    const QFontMetrics& For(const TextStyle& s) {
        // Highlight only changes the pen colour, so three bits are enough: bold with underline,
        // for instance, is 1 | 4 = 5.
        const int i = (s.bold ? 1 : 0) | (s.italic ? 2 : 0) | (s.underline ? 4 : 0);
        // Each variant's metrics are built once per cache, that is, once per Layout call.
        if (!metrics_[i])
            metrics_[i].emplace(font_(s));
        return *metrics_[i];
    }

  private:
    std::function<QFont(const TextStyle&)> font_;
    std::array<std::optional<QFontMetrics>, 8> metrics_;
};

} // namespace

TTextfolie::TTextfolie(QWidget* parent)
    : QWidget(parent), lines_(this), lineHeight_(DefaultLineHeight()),
      surfaceFont_(DefaultInterfaceFont()) {
    resize(200, 150);
    setAutoFillBackground(true);
    InstallControlsAccessibility();
}

void TTextfolie::Changed() {
    update();
}

void TTextfolie::TextChanged() {
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString TTextfolie::PlainText() const {
    // Anfang is 1-based and the plain-text start is 0-based; setAnfang clamps Anfang to at least
    // 1.
    return QString::fromStdU32String(PlainSheetText(JoinedText(), static_cast<std::size_t>(anfang_ - 1)));
}

void TTextfolie::setAnfang(int value) {
    value = std::max(value, 1);
    if (value != anfang_) {
        anfang_ = value;
        TextChanged(); // another part of the text is shown
    }
}

void TTextfolie::setLineHeight(int value) {
    if (value != lineHeight_) {
        lineHeight_ = value;
        Changed();
    }
}

void TTextfolie::setSeite(int n) {
    // Asking for the page number already stored returns at once without consulting the text.
    if (n == seite_)
        return;
    const PageChoice choice = SelectPage(JoinedText(), n);
    // Compared before the assignment, so the event fires only when the shown start really moves;
    // seite_ takes the page actually reached, for example 3 when 5 is asked of a three-page text.
    const bool moved = anfang_ != static_cast<int>(choice.anfang);
    anfang_ = static_cast<int>(choice.anfang);
    seite_ = choice.page;
    if (moved) { // no repaint is requested here, but a reader is told of the new page
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TTextfolie::setTopDist(int value) {
    if (value != topDist_) {
        topDist_ = value;
        Changed();
    }
}

void TTextfolie::setLeftDist(int value) {
    if (value != leftDist_) {
        leftDist_ = value;
        Changed();
    }
}

void TTextfolie::setRightDist(int value) {
    if (value != rightDist_) {
        rightDist_ = value;
        Changed();
    }
}

void TTextfolie::setAlignText(TextAlign value) {
    if (value != align_) {
        align_ = value;
        Changed();
    }
}

void TTextfolie::setHighLine(int value) {
    if (value != highLine_) {
        highLine_ = value;
        Changed();
    }
}

void TTextfolie::setHighColor(const QColor& value) {
    if (value != highColor_) {
        highColor_ = value;
        Changed();
    }
}

void TTextfolie::setWordWrap(bool value) {
    if (value != wordWrap_) {
        wordWrap_ = value;
        Changed();
    }
}

QColor TTextfolie::color() const {
    return palette().color(QPalette::Window);
}

void TTextfolie::setColor(const QColor& value) {
    if (value == color())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
}

QColor TTextfolie::fontColor() const {
    return palette().color(QPalette::WindowText);
}

void TTextfolie::setFontColor(const QColor& value) {
    if (value == fontColor())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, value);
    setPalette(pal);
}

int TTextfolie::SurfaceTextWidth(const QString& text) const {
    return QFontMetrics(surfaceFont_).horizontalAdvance(text);
}

std::u32string TTextfolie::JoinedText() const {
    std::u32string text;
    // Every line, the last too, gets CR LF, so positions match the 1-based offsets used by Anfang
    // and SelectPage; no lines give an empty text.
    for (const QString& l : lines_.List()) {
        text += l.toStdU32String();
        text += U"\r\n";
    }
    return text;
}

QFont TTextfolie::StyledFont(const TextStyle& style) const {
    QFont f = font();
    f.setBold(style.bold);
    f.setItalic(style.italic);
    f.setUnderline(style.underline);
    return f;
}

TextStyle TTextfolie::FontStyle() const {
    const QFont f = font();
    return {f.bold(), f.italic(), f.underline(), false};
}

std::vector<PlacedLine> TTextfolie::Layout() const {
    if (lines_.Count() == 0)
        return {};
    MetricsCache metrics([this](const TextStyle& s) { return StyledFont(s); });
    // The lambda refers to the cache on the stack and is only called during the LayoutSheet call
    // below.
    const MeasureFn measure = [&metrics](std::u32string_view piece, const TextStyle& s) {
        return metrics.For(s).horizontalAdvance(
            QString::fromUcs4(piece.data(), static_cast<qsizetype>(piece.size())));
    };
    SheetParams params;
    params.clientWidth = width();
    params.leftDist = leftDist_;
    params.rightDist = rightDist_;
    params.topDist = topDist_;
    params.lineHeight = lineHeight_;
    params.align = align_;
    params.wordWrap = wordWrap_;
    return LayoutSheet(JoinedText(), static_cast<std::size_t>(anfang_ - 1), params, FontStyle(),
                       measure);
}

void TTextfolie::paintEvent(QPaintEvent*) {
    // An empty layout returns below, leaving the surface font as the sheet's font; otherwise it is
    // replaced after drawing.
    surfaceFont_ = font();
    const std::vector<PlacedLine> placed = Layout();
    if (placed.empty())
        return;
    QPainter p(this);
    TextStyle style = FontStyle();
    for (const PlacedLine& line : placed) {
        // Each line starts from the switches LayoutSheet recorded for it, not from where the
        // previous line's drawing ended.
        style = line.style;
        int x = line.x;
        const std::u32string& t = line.text;
        std::size_t pos = 0;
        // Alternates between drawing the code-free piece before the next "^" and applying the code
        // after it. pos = caret + 2 skips both code characters, and a "^" at the very end makes
        // pos exceed the size, which ends the loop.
        while (pos <= t.size()) {
            const std::size_t caret = t.find(U'^', pos);
            const std::size_t end = caret == std::u32string::npos ? t.size() : caret;
            if (end > pos) {
                const QString piece =
                    QString::fromUcs4(t.data() + pos, static_cast<qsizetype>(end - pos));
                const QFont f = StyledFont(style);
                const QFontMetrics fm(f);
                p.setFont(f);
                // Highlighted pieces use HighColor; all others use the palette's window-text
                // colour.
                p.setPen(style.highlight ? highColor_ : fontColor());
                // drawText takes a baseline, so the line's top y is moved down by the ascent of
                // the piece's own font.
                p.drawText(x, line.y + fm.ascent(), piece);
                x += fm.horizontalAdvance(piece);
            }
            if (caret == std::u32string::npos)
                break;
            if (caret + 1 < t.size())
                ApplyStyleCode(t[caret + 1], style);
            pos = caret + 2;
        }
    }
    // The surface font keeps the bold, italic and underline state the last line ended with, and
    // SurfaceTextWidth then measures in it.
    surfaceFont_ = StyledFont(style);
}

void TTextfolie::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A release outside the widget, or with another button, emits nothing, so dragging off the
    // sheet drops the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace vx
