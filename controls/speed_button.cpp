/*
 * Draws a flat tool button in two steps: the style paints only the face, then the icon and caption
 * are drawn at places that PlaceGlyphAndCaption computes from the button's size and theirs, both
 * shifted alike while the button is down.
 */
#include "controls/speed_button.h"

#include "controls/msg_layout.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace vx {

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style draws the button's face only; picture and caption are placed here.
    QStyleOptionToolButton face = opt;
    // Without text and icon in this copy, the style cannot draw them at its own left-aligned
    // places.
    face.text.clear();
    face.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, face);

    const QSize glyph = icon().isNull() ? QSize(0, 0) : iconSize();
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
    // The gap is kept only when both parts have a size, so a lone icon or caption is centred on
    // its own.
    const int spacing = glyph.isEmpty() || caption.isEmpty() ? 0 : kSpacing;
    const GlyphCaptionPlace at =
        PlaceGlyphAndCaption(width(), height(), glyph.width(), glyph.height(), caption.width(),
                             caption.height(), spacing);
    // A pressed button shows its contents shifted as the style does for its own buttons.
    const bool down = opt.state & (QStyle::State_Sunken | QStyle::State_On);
    const QPoint shift =
        down ? QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                      style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this))
             : QPoint();
    if (!glyph.isEmpty()) {
        // Disabled takes precedence over hover, and hover picks the Active pixmap.
        const QIcon::Mode mode = !isEnabled()                            ? QIcon::Disabled
                                 : (opt.state & QStyle::State_MouseOver) ? QIcon::Active
                                                                         : QIcon::Normal;
        p.drawPixmap(QPoint(at.glyphLeft, at.glyphTop) + shift,
                     icon().pixmap(glyph, devicePixelRatio(), mode));
    }
    // The caption rectangle is exactly the measured mnemonic text, so left alignment inside it
    // does not move the text.
    const QRect captionRect(QPoint(at.captionLeft, at.captionTop) + shift, caption);
    p.drawItemText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                   isEnabled(), text(), QPalette::ButtonText);
}

} // namespace vx
