/*
 * Implements the frame panel's property setters and its painting. The border look setters store a
 * value and schedule a repaint only when the value changes. The border width lives in the widget's
 * contents margins and the fill colour in its palette's Window role, so neither has a field of its
 * own. paintEvent fills the whole rectangle, then draws the chosen sides of the border inside it.
 */
#include "controls/frame_panel.h"

#include <QPainter>

namespace vx {

TCustomFramePanel::TCustomFramePanel(QWidget* parent) : QFrame(parent) {
    // NoFrame keeps QFrame from drawing a frame of its own; the margins of 1 are the starting
    // inner border.
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(1, 1, 1, 1);
}

void TCustomFramePanel::setBorderColor(const QColor& value) {
    if (value != borderColor_) {
        borderColor_ = value;
        update();
    }
}

void TCustomFramePanel::setBorderLine(bool value) {
    if (value != borderLine_) {
        borderLine_ = value;
        update();
    }
}

void TCustomFramePanel::setBorderLineWidth(int value) {
    if (value != borderLineWidth_) {
        borderLineWidth_ = value;
        update();
    }
}

void TCustomFramePanel::setBorderPos(int value) {
    if (value != borderPos_) {
        borderPos_ = value;
        update();
    }
}

void TCustomFramePanel::setBorderWidth(int value) {
    setContentsMargins(value, value, value, value);
}

void TCustomFramePanel::setColor(const QColor& value) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
    update();
}

void TCustomFramePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color());
    if (!borderLine_ || borderLineWidth_ <= 0)
        return;
    // Right and bottom are the exclusive edges of the client rectangle, moved in so that
    // the whole pen width lies inside.
    const int w = borderLineWidth_;
    // With w = 3 on a panel 100 wide, left is 1 and right is 98, so the pen, centred on the line,
    // covers pixels 0 to 2 and 97 to 99.
    const int left = w / 2, top = w / 2;
    const int right = width() - (w + 1) / 2, bottom = height() - (w + 1) / 2;
    p.setPen(QPen(borderColor_, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Sides are drawn clockwise from the top, and the square caps close the corners where two
    // drawn sides meet.
    if (borderPos_ & bpTop)
        p.drawLine(left, top, right, top);
    if (borderPos_ & bpRight)
        p.drawLine(right, top, right, bottom);
    if (borderPos_ & bpBottom)
        p.drawLine(right, bottom, left, bottom);
    if (borderPos_ & bpLeft)
        p.drawLine(left, bottom, left, top);
}

} // namespace vx
