#pragma once
// TFramePanel: a panel filled with its colour and a border line of chosen width and colour on
// any subset of its sides. A container: other widgets are its children.
#include <QColor>
#include <QFrame>

namespace vx {

enum BorderSide : int { bpTop = 1, bpRight = 2, bpBottom = 4, bpLeft = 8 };

class TCustomFramePanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(bool BorderLine READ BorderLine WRITE setBorderLine)
    Q_PROPERTY(int BorderLineWidth READ BorderLineWidth WRITE setBorderLineWidth)
    Q_PROPERTY(int BorderPos READ BorderPos WRITE setBorderPos)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

  public:
    explicit TCustomFramePanel(QWidget* parent = nullptr);

    QColor BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& value);
    bool BorderLine() const { return borderLine_; }
    void setBorderLine(bool value);
    int BorderLineWidth() const { return borderLineWidth_; }
    void setBorderLineWidth(int value);
    int BorderPos() const { return borderPos_; } // bits: 1 top, 2 right, 4 bottom, 8 left
    void setBorderPos(int value);
    // The inner border that keeps children (in a layout) this many pixels from the edge.
    int BorderWidth() const { return contentsMargins().left(); }
    void setBorderWidth(int value);
    // The fill colour; without one set, the parent's colour shows (as with ParentColor).
    QColor Color() const { return palette().color(QPalette::Window); }
    void setColor(const QColor& value);
    QString Caption() const { return caption_; } // kept, never visible: the fill covers it
    void setCaption(const QString& value) { caption_ = value; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor borderColor_{128, 128, 128};
    bool borderLine_ = true;
    int borderLineWidth_ = 1;
    int borderPos_ = 15;
    QString caption_;
};

class TFramePanel : public TCustomFramePanel {
    Q_OBJECT
  public:
    using TCustomFramePanel::TCustomFramePanel;
};

} // namespace vx
