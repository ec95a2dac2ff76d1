#pragma once
// A flat button that draws its picture and caption as one centred group, 4 pixels apart (a
// tool button with text beside its icon would push both to the left edge).
#include <QToolButton>

namespace vx {

class TSpeedButton : public QToolButton {
    Q_OBJECT

  public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    static constexpr int kSpacing = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vx
