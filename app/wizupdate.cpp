#include "app/wizupdate.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "app/caller.h"
#include "app/channels.h"
#include "app/error_box.h"
#include "app/window_place.h"
#include "app/owner_window.h"
#include "app/page_rules.h"
#include "app/version_key.h"
#include "app/wizard_dialogs.h"
#include "controls/adv_image.h"
#include "controls/frame_panel.h"
#include "controls/text_sheet.h"
#include "platform/process.h"
#include "settings/host_settings.h"
#include "transfer/color_qt.h"
#include "transfer/colors.h"
#include "transfer/file_version.h"
#include "transfer/updownload_form.h"
#include "ui_wizupdate.h"

namespace vx {
namespace {

// The project's version (CMake), the same the Windows version resource carries.
const char* const kUpdaterVersion = VX_UPDATER_VERSION;
const QColor kDarkGreen(0, 103, 48);

void Fill(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A plain top-level widget reads as an unnamed client area ("filler"); the wizard is a window,
// named by its title, as a screen reader expects of the program's main window.
QAccessibleInterface* WizardWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("vx::TWizUpdate") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TWizUpdate::TWizUpdate(QString programFolder, QString firstArgument, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TWizUpdate>()),
      programFolder_(std::move(programFolder)), firstArgument_(std::move(firstArgument)) {
    static const bool accessibleWindow = [] {
        QAccessible::installFactory(&WizardWindowAccessible);
        return true;
    }();
    (void)accessibleWindow;
    ui->setupUi(this);
    connect(ui->Notebook1, &QStackedWidget::currentChanged, this,
            [this](int page) { RunGuarded([&] { Notebook1PageChanged(page); }); });
    // Weiter's work (a server query, the whole download step) starts after the click has
    // returned: whoever pressed it, a screen reader's action too, is answered at once.
    connect(ui->nextBtn, &QToolButton::clicked, this, [this] {
        QMetaObject::invokeMethod(this, [this] { RunGuarded([this] { nextBtnClick(); }); },
                                  Qt::QueuedConnection);
    });
    connect(ui->backbtn, &QToolButton::clicked, this, [this] { RunGuarded([this] { backbtnClick(); }); });
    connect(ui->fertigbtn, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { fertigbtnClick(); }); });
    connect(ui->cancelbtn, &QToolButton::clicked, this,
            [this] { RunGuarded([this] { cancelbtnClick(); }); });
    connect(ui->HelpBtn, &QToolButton::clicked, this, [this] { HelpBtnClick(); });
    connect(ui->updatefreied, &QLineEdit::textChanged, this,
            [this](const QString& text) { updatefreiedChange(text); });
    // Window messages keep flowing while the wizard's own client waits for the server.
    HTTP.SetPumpHandler([] { QCoreApplication::processEvents(); });
    MiniZip1.UzWithoutPath(false);
    MiniZip1.UzOverwrite(true);
    FormCreate();
}

TWizUpdate::~TWizUpdate() = default;

void TWizUpdate::FormCreate() {
    SetColorScheme("");
    const ColorTable& colors = Colors();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);
    setFixedSize(612, 377);
    Fill(this, ToQColor(colors.WindowBackground));
    Fill(ui->ControlPnl, ToQColor(colors.ButtonBar));
    Fill(ui->DekoPnl, ToQColor(colors.DecorationStrip));
    Fill(ui->Panel5, kDarkGreen);
    Fill(ui->Panel4, Qt::white);
    for (TTextfolie* sheet : {ui->Textfolie1, ui->Textfolie2, ui->Textfolie3, ui->Textfolie4,
                              ui->Textfolie5, ui->Textfolie6, ui->Textfolie7, ui->Textfolie8})
        sheet->setColor(ToQColor(colors.SheetBackground));

    const QColor editGrey(238, 238, 238);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->VerEd, ui->aktver2ed, ui->updatefreied,
                                                      ui->UpdateInfoMemo, ui->Statusline}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, editGrey);
        w->setPalette(p);
    }

    // The header strip: a frame panel with a line along its bottom only.
    ui->FramePanel1->setBorderLine(true);
    ui->FramePanel1->setBorderColor(Qt::black);
    ui->FramePanel1->setBorderLineWidth(1);
    ui->FramePanel1->setBorderPos(bpBottom);
    QFont headFont = font;
    headFont.setBold(true);
    ui->HeaderPnl->setFont(headFont);
    ui->SeitenPnl->setFont(headFont);

    // "Update" in the white panel of the side strip.
    QFont updateFont(QStringLiteral("Arial"));
    updateFont.setPixelSize(29);
    updateFont.setBold(true);
    ui->Textfolie10->setFont(updateFont);
    ui->Textfolie10->setFontColor(kDarkGreen);
    ui->Textfolie10->setColor(Qt::white);
    ui->Textfolie10->setAlignText(TextAlign::Right);
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(11);
    ui->Label8->setFont(versionFont);
    QPalette white = ui->Label8->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    ui->Label8->setPalette(white);

    ui->AdvImage1->setColor(kDarkGreen);
    ui->AdvImage1->setBevelWidth(1);
    const QString picture = programFolder_ + QStringLiteral("/wizards.jpg");
    if (QFile::exists(picture)) // an unreadable picture is reported, the wizard goes on
        RunGuarded([&] { ui->AdvImage1->LoadImage(picture); });

    ui->Notebook1->setCurrentIndex(0);
    SetPageState(0);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int outerWidth = 620;
        move((screen->geometry().width() - outerWidth) / 2, 100);
    }
}

void TWizUpdate::KeepOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // At a large scale factor or on a small screen the specified top of 100 would put the
    // button bar below the screen: the window moves up and in as far as needed.
    const QPoint place = PlaceInside(screen->availableGeometry(), frameGeometry());
    if (place != frameGeometry().topLeft())
        move(place);
}

void TWizUpdate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    KeepOnScreen();
    // The frame of a window manager arrives after the show: checked again then.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
    RunGuarded([this] { FormShow(); });
}

void TWizUpdate::FormShow() {
    ui->paramlbl->setText(QString::fromStdString(CallerSuffix(firstArgument_.toStdString())));
    ui->Label8->setText(QStringLiteral("Version ") + QString::fromLatin1(kUpdaterVersion));
    WizardProxy = CurrentProxy();
    LoadHostSettingsStep();
    SetInstalledVersion(FileVersionText((programFolder_ + QStringLiteral("/vextorin4.exe")).toStdString()));
    const int key = MinorVersionKey(InstalledVersion);
    DownloadMode = 1;
    PrimaryChannel = IsPrimaryChannel(key);
    const Channel channel = PrimaryChannel ? vx::PrimaryChannel() : vx::AlternativeChannel();
    ServerBaseUrl = channel.baseUrl;
    ChannelPassword = channel.password;
    GoToPage(0);
}

void TWizUpdate::LoadHostSettingsStep() {
    // A settings file that cannot be read is reported; the wizard goes on with what was read.
    RunGuarded([this] {
        LoadHostSettings((programFolder_ + QStringLiteral("/vextorin4.ini")).toStdString(),
                         programFolder_.toStdString());
    });
    if (ProxyKnown())
        WizardProxy = CurrentProxy();
}

void TWizUpdate::SetPageState(int page) {
    const PageState s = PageStateFor(page);
    ui->backbtn->setEnabled(s.back);
    ui->nextBtn->setEnabled(s.next);
    ui->fertigbtn->setEnabled(s.finish);
    ui->HeaderPnl->setText(QString::fromUtf8(s.header));
    ui->SeitenPnl->setText(QString::fromStdString(PageIndicator(page)));
}

void TWizUpdate::SetStatus(const QString& text, const QColor& /*color*/) {
    ui->Statusline->setText(text);
    // A line longer than the field shows its start ("Fehler beim Verbindungsversuch! …"), not
    // its end, which is where a line edit puts the cursor after setText.
    ui->Statusline->setCursorPosition(0);
}

void TWizUpdate::ReportOnPage(const QString& line) {
    reportLines_ << line;
    RenderReport();
}

void TWizUpdate::ShowWaiting(const QString& text) {
    waitingLine_ = text;
    RenderReport();
}

void TWizUpdate::RenderReport() {
    QStringList lines = reportLines_;
    if (!waitingLine_.isEmpty())
        lines << waitingLine_;
    ui->DownloadReport->setText(lines.join(QLatin1Char('\n')));
}

QString TWizUpdate::PageReport() const { return ui->DownloadReport->text(); }

void TWizUpdate::SetInstalledVersion(const std::string& version) {
    InstalledVersion = version;
    ui->VerEd->setText(QString::fromStdString(version));
    ui->aktver2ed->setText(QString::fromStdString(version));
}

void TWizUpdate::MoveInfoControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Label5, ui->aktver2ed, ui->UpdateInfoMemo,
                                                      ui->Statusline, ui->Label6, ui->updatefreied}) {
        const QPoint pos = w->pos();
        w->setParent(ui->Panel19);
        w->move(pos);
        w->show();
    }
}

int TWizUpdate::PageIndex() const { return ui->Notebook1->currentIndex(); }

void TWizUpdate::GoToPage(int page) { ui->Notebook1->setCurrentIndex(page); }

void TWizUpdate::FocusFirstControl() {
    // A keyboard or screen-reader user lands on what the new page shows; a page without a
    // control of its own leaves the focus where it is (on the button bar).
    QWidget* page = ui->Notebook1->currentWidget();
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            break;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TWizUpdate::keyPressEvent(QKeyEvent* event) {
    auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused button, else Weiter as the default action of every page.
        if (focused && focused->isEnabled() && focused->isVisible())
            focused->click();
        else if (ui->nextBtn->isEnabled())
            ui->nextBtn->click();
        return;
    case Qt::Key_Escape:
        // During the download Abbrechen is off, and Escape stops the download instead.
        if (downloadStepRunning_ && transfer_ && transfer_->SpeedButton1->isVisible())
            transfer_->SpeedButton1->click();
        else if (ui->cancelbtn->isEnabled())
            ui->cancelbtn->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TWizUpdate::Notebook1PageChanged(int page) {
    SetPageState(page);
    FocusFirstControl();
    if (page == 1 && PrimaryChannel)
        ShowUpdateInfoPrimary();
    else if (page == 2)
        RunDownload();
    else if (page == 4 && !PrimaryChannel)
        ShowUpdateInfoAlternative();
}

void TWizUpdate::closeEvent(QCloseEvent* event) {
    // While the download step runs the wizard cannot be left (its Cancel and Finish are off
    // too); the transfer panel's own button stops the download.
    if (downloadStepRunning_) {
        event->ignore();
        return;
    }
    // A request still waiting for a silent server must not keep the closed program alive:
    // the information query, or the question for the update file that starts the download step.
    HTTP.Abort();
    if (transfer_)
        transfer_->HTTP.Abort();
    QWidget::closeEvent(event);
}

void TWizUpdate::nextBtnClick() {
    if (HTTP.Busy()) // the information query is still running
        return;
    const int page = PageIndex();
    if (page == 2 && downloadMayRetry_ && !downloadStepRunning_) {
        RunDownload(); // try again, on the same page
        return;
    }
    const int target = NextPage(page, PrimaryChannel);
    if (target < 0)
        return;
    if (page == 0 && !PrimaryChannel)
        MoveInfoControls();
    GoToPage(target);
}

void TWizUpdate::backbtnClick() {
    const int target = BackPage(PageIndex(), PrimaryChannel);
    if (target >= 0)
        GoToPage(target);
    SetPageState(PageIndex());
}

bool TWizUpdate::RestartCaller() {
    const CallerStart plan = PlanCallerStart(firstArgument_.toStdString());
    if (!plan.startable)
        return false;
    if (platform::OpenFile(plan.program, plan.params, OwnerWindowOf(this))) {
        platform::EndProcess();
        return true;
    }
    WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
    return false;
}

void TWizUpdate::fertigbtnClick() {
    switch (fertigTag_) {
    case 2:
        close();
        return;
    case 1:
        if (!RestartCaller())
            close();
        return;
    default:
        fertigTag_ = 1;
        ui->fertigbtn->setText(QStringLiteral("&schließen"));
    }
}

void TWizUpdate::cancelbtnClick() {
    if (!RestartCaller())
        close();
}

void TWizUpdate::HelpBtnClick() {
    // There is no help file; the button stays hidden.
}

} // namespace vx
