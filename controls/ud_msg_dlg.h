#pragma once
// TUDMsgDlg, the program's own modal message dialog: a kind (caption and symbol), a message
// in a text sheet, and up to four buttons; it sizes itself to the message. Screen readers get
// the message as the dialog's description (and an alert for warnings and errors); Escape gives
// the cancel answer, Return presses the focused button.
#include <QDialog>
#include <QSize>
#include <QStyle>
#include <cstdint>

#include "controls/msg_layout.h"

class QFrame;
class QToolButton;

namespace vx {

class TTextfolie;

class TUDMsgDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TUDMsgDlg(QWidget* parent = nullptr);

    // Kinds 0 warning, 1 error, 2 information, 3 confirmation, 4 plain; above 4 keeps the
    // designed caption. Call SetKind, SetText, SetButtons in this order.
    void SetKind(int kind);
    void SetText(const QString& msg);
    void SetButtons(std::uint16_t buttons);

    // The outer (frame) size the dialog asks for.
    QSize OuterSize() const { return outer_; }

    QFrame* Panel1;
    QFrame* Panel2;
    QFrame* Panel3;
    QFrame* Panel4;
    QToolButton* aktpic;
    QToolButton* OKBtn;
    QToolButton* YesBtn;
    QToolButton* NoBtn;
    QToolButton* CancelBtn;
    TTextfolie* Textfolie1;

  protected:
    void showEvent(QShowEvent* event) override; // the frame is known now: size again
    void reject() override;                     // the close box answers Cancel (2)
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The button Escape presses: the first shown of Cancel, No, OK, Yes; nullptr for none.
    QToolButton* CancelAnswerButton() const;
    QToolButton* MakeButton(const QString& name, const QString& caption, int left, int result,
                            QStyle::StandardPixmap glyph);
    void ApplyOuterSize(QSize outer);
    void PlaceButtons();

    QSize outer_;
    std::uint16_t buttons_ = 0;
    int kind_ = -1;
};

} // namespace vx
