/*
 * Builds the message dialog from nested panels: a picture column and a text sheet above a button
 * bar holding four hidden buttons. SetKind sets caption and symbol, and SetText fills the sheet
 * and stores an outer size derived from the widest line. SetButtons shows the chosen buttons,
 * widens that size and places them, and showEvent repeats sizing and placement once the window
 * frame is known. Buttons answer through a queued done(), and Escape, Return and mnemonic letters
 * are mapped onto button clicks.
 */
#include "controls/ud_msg_dlg.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "controls/msg_symbol.h"
#include "controls/speed_button.h"
#include "controls/text_sheet.h"

namespace vx {

namespace {

constexpr int kButtonWidth = 113;
constexpr int kButtonHeight = 25;
constexpr int kButtonTop = 4;
// Designed left edges, handed to vx::PlaceButtons together with the shown-button flags and the
// current width to get the final positions.
constexpr ButtonLefts kDesignLefts{64, 180, 12, 244}; // yes, no, ok, cancel

QFont ArialPixels(int px) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    return f;
}

QFrame* MakePanel(QWidget* parent, const QString& name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

// A standard symbol centred on a transparent bitmap of the given size.
QPixmap Symbol(const QStyle* style, QStyle::StandardPixmap which, QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    // The icon is drawn square at the shorter side, then centred with integer halving: on 33 × 32,
    // a 32-pixel icon lands at x = (33 − 32) / 2 = 0.
    const int side = std::min(size.width(), size.height());
    const QPixmap icon = style->standardIcon(which).pixmap(side, side);
    QPainter p(&pm);
    p.drawPixmap((size.width() - icon.width()) / 2, (size.height() - icon.height()) / 2, icon);
    return pm;
}

} // namespace

TUDMsgDlg::TUDMsgDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UDMsgDlg"));
    setWindowTitle(QStringLiteral("UDMsgDlg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(ArialPixels(13));
    setMaximumWidth(kMsgMaxWidth);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel2 = MakePanel(this, QStringLiteral("Panel2"));
    auto* content = new QHBoxLayout(Panel2);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    Panel3 = MakePanel(Panel2, QStringLiteral("Panel3"));
    Panel3->setFixedWidth(kMsgPictureColumn);
    auto* picLayout = new QVBoxLayout(Panel3);
    picLayout->setContentsMargins(0, 0, 0, 0);
    aktpic = new TMsgSymbol(Panel3);
    aktpic->setObjectName(QStringLiteral("aktpic"));
    aktpic->setAutoRaise(true);
    aktpic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Held at 53 × 41 and hidden until SetKind chooses a symbol.
    aktpic->setFixedSize(53, 41);
    aktpic->hide();
    picLayout->addWidget(aktpic);
    Panel4 = MakePanel(Panel2, QStringLiteral("Panel4"));
    auto* textLayout = new QVBoxLayout(Panel4);
    textLayout->setContentsMargins(5, 5, 5, 5);
    Textfolie1 = new TTextfolie(Panel4);
    Textfolie1->setObjectName(QStringLiteral("Textfolie1"));
    Textfolie1->setFont(ArialPixels(13));
    Textfolie1->setAlignText(TextAlign::Center);
    Textfolie1->setLineHeight(18);
    textLayout->addWidget(Textfolie1);
    content->addWidget(Panel3);
    content->addWidget(Panel4, 1);

    Panel1 = MakePanel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(30);
    QPalette barPal = Panel1->palette();
    barPal.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    Panel1->setPalette(barPal);
    Panel1->setAutoFillBackground(true);
    OKBtn = MakeButton(QStringLiteral("OKBtn"), QStringLiteral("&OK"), kDesignLefts.ok, mrOk,
                       QStyle::SP_DialogOkButton);
    YesBtn = MakeButton(QStringLiteral("YesBtn"), QStringLiteral("&Ja"), kDesignLefts.yes, mrYes,
                        QStyle::SP_DialogYesButton);
    NoBtn = MakeButton(QStringLiteral("NoBtn"), QStringLiteral("&Nein"), kDesignLefts.no, mrNo,
                       QStyle::SP_DialogNoButton);
    CancelBtn = MakeButton(QStringLiteral("CancelBtn"), QStringLiteral("&Abbruch"),
                           kDesignLefts.cancel, mrCancel, QStyle::SP_DialogCancelButton);

    outer->addWidget(Panel2, 1);
    outer->addWidget(Panel1);
    resize(792, 113);
}

QToolButton* TUDMsgDlg::MakeButton(const QString& name, const QString& caption, int left,
                                   int result, QStyle::StandardPixmap glyph) {
    auto* b = new TSpeedButton(Panel1);
    b->setObjectName(name);
    b->setText(caption);
    b->setFont(ArialPixels(12));
    b->setIcon(style()->standardIcon(glyph));
    b->setIconSize(QSize(18, 18));
    b->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    b->hide();
    // The answer is given after the click has returned, so that whoever pressed the button (a
    // screen reader's action, too) hears back at once, not when the caller's next step ends.
    connect(b, &QToolButton::clicked, this, [this, result] {
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                // A second click queued before the first is handled finds the dialog already
                // closed and is dropped, so the first answer stands.
                if (isVisible())
                    done(result);
            },
            Qt::QueuedConnection);
    });
    return b;
}

void TUDMsgDlg::SetKind(int kind) {
    struct KindInfo {
        const char* caption;
        QStyle::StandardPixmap symbol;
        QSize size;
    };
    static const KindInfo kinds[] = {
        {"Warnung", QStyle::SP_MessageBoxWarning, {33, 33}},
        {"Fehler", QStyle::SP_MessageBoxCritical, {33, 32}},
        {"Information", QStyle::SP_MessageBoxInformation, {33, 32}},
        {"Bestätigung", QStyle::SP_MessageBoxQuestion, {33, 32}},
    };
    // Each call first restores the designed 53 × 41 picture size before the kind is looked at.
    aktpic->setFixedSize(53, 41);
    kind_ = kind;
    // Kind 4 changes only the caption and keeps the picture as it stands, which is hidden in a
    // fresh dialog; it is handled before the table, which has entries for 0 to 3 only.
    if (kind == 4) {
        setWindowTitle(QStringLiteral("Meldung"));
        return;
    }
    // Other kinds keep the designed caption and show no symbol; kind_ still records the value.
    if (kind < 0 || kind > 4)
        return;
    const KindInfo& k = kinds[kind];
    setWindowTitle(QString::fromUtf8(k.caption));
    const QPixmap pm = Symbol(style(), k.symbol, k.size);
    aktpic->setIcon(pm);
    aktpic->setIconSize(pm.size());
    aktpic->setAccessibleName(windowTitle());
    // Fill the picture column, as the designed button aligned to its client area does.
    aktpic->setMinimumSize(0, 0);
    aktpic->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    aktpic->show();
}

void TUDMsgDlg::SetText(const QString& msg) {
    // Clearing first keeps a repeated SetText from appending to the previous message.
    Textfolie1->Lines().Clear();
    QStringList lines;
    for (const std::u32string& l : SplitMessage(msg.toStdU32String()))
        lines.append(QString::fromStdU32String(l));
    Textfolie1->Lines().AddStrings(lines);
    // The message is what a screen reader reads out with the dialog's title, as for the
    // system's own message boxes.
    setAccessibleDescription(Textfolie1->PlainText());
    int widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, Textfolie1->SurfaceTextWidth(l));
    const MsgSize size =
        MessageOuterSize(widest, static_cast<int>(lines.size()), Textfolie1->LineHeight());
    // MessageOuterSize gives a frame size; ApplyOuterSize stores it and turns it into the client
    // size.
    ApplyOuterSize({size.width, size.height});
    update();
}

void TUDMsgDlg::SetButtons(std::uint16_t buttons) {
    OKBtn->setVisible(buttons & mbOK);
    YesBtn->setVisible(buttons & mbYes);
    NoBtn->setVisible(buttons & mbNo);
    CancelBtn->setVisible(buttons & mbCancel);
    buttons_ = buttons;
    // Starts from the size SetText stored, which is why SetText must come first; only the width is
    // widened for the buttons.
    ApplyOuterSize({WidenForButtons(outer_.width(), buttons), outer_.height()});
    PlaceButtons();
}

void TUDMsgDlg::PlaceButtons() {
    const ButtonLefts at = vx::PlaceButtons(buttons_, width(), kButtonWidth, kDesignLefts);
    OKBtn->move(at.ok, kButtonTop);
    YesBtn->move(at.yes, kButtonTop);
    NoBtn->move(at.no, kButtonTop);
    CancelBtn->move(at.cancel, kButtonTop);
}

void TUDMsgDlg::ApplyOuterSize(QSize outer) {
    outer_ = outer;
    QMargins frame;
    if (const QWindow* w = windowHandle())
        frame = w->frameMargins();
    // setFixedSize takes the client size, so the frame margins come off: outer 400 × 150 with
    // margins 8, 31, 8, 8 gives 384 × 111. Before the native window exists the margins are zero,
    // which showEvent corrects.
    setFixedSize(outer.width() - frame.left() - frame.right(),
                 outer.height() - frame.top() - frame.bottom());
}

void TUDMsgDlg::showEvent(QShowEvent* event) {
    if (!outer_.isEmpty()) {
        ApplyOuterSize(outer_);
        PlaceButtons();
    }
    QDialog::showEvent(event);
    if (kind_ == 0 || kind_ == 1) { // warnings and errors are announced even without focus
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QToolButton* TUDMsgDlg::CancelAnswerButton() const {
    // The answer that means "leave it": Cancel, else No, else OK; Yes only when it stands alone.
    for (QToolButton* b : {CancelBtn, NoBtn, OKBtn, YesBtn})
        if (!b->isHidden())
            return b;
    return nullptr;
}

void TUDMsgDlg::reject() {
    // Any rejection, such as the close box, answers Cancel whatever buttons are shown.
    done(mrCancel);
}

void TUDMsgDlg::keyPressEvent(QKeyEvent* event) {
    // Escape gives the cancel answer, Return presses the button that has the focus, and a
    // button's underlined letter triggers it with or without Alt.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // The answer is that button's own result, for example No (7) when only Yes and No are
        // shown; with no button shown, Escape does nothing and the dialog stays open.
        if (QToolButton* b = CancelAnswerButton())
            b->click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // Without a focused shown button, Return is still swallowed, so the event never reaches
        // QDialog's own handling.
        for (QToolButton* b : {OKBtn, YesBtn, NoBtn, CancelBtn})
            if (b->hasFocus() && !b->isHidden())
                b->click();
        return;
    }
    const QString key = event->text().toUpper();
    if (key.size() == 1) {
        for (QToolButton* b : {OKBtn, YesBtn, NoBtn, CancelBtn}) {
            const int amp = b->text().indexOf(QLatin1Char('&'));
            // The letter after the first "&" is the mnemonic, so "n" or "N" clicks "&Nein";
            // buttons are tried in the order OK, Yes, No, Cancel.
            if (!b->isHidden() && amp >= 0 && b->text().mid(amp + 1, 1).toUpper() == key) {
                b->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace vx
