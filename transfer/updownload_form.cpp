#include "transfer/updownload_form.h"

#include "settings/encoding.h"
#include "platform/beneath.h"
#include "platform/path.h"
#include "transfer/body_limits.h"
#include "transfer/colors.h"
#include "transfer/download_file.h"
#include "settings/errors.h"
#include "transfer/fileutil.h"
#include "transfer/progress_rules.h"
#include "transfer/proxy_settings.h"
#include "transfer/request_rules.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

const char* const kDownloadUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en; rv:1.8.1.11) Gecko/20071127 Firefox/2.0.0.11";
constexpr long kDownloadRedirects = 5;
constexpr int kPanelHeight = 97;

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QFont ArialPx(int px, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

std::string GroupSeparator() { return QLocale().groupSeparator().toStdString(); }

} // namespace

TUpDownLoadForm::TUpDownLoadForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("UpDownLoadForm"));
    setWindowTitle(QStringLiteral("Download"));
    // A helper window: while it is shown (it stays so after a failed download) it must not
    // keep the program running once the main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(ArialPx(13));
    // 464 x 131 outside with a standard frame: the panel of height 97 fills the client area.
    resize(456, kPanelHeight);

    progressPnl = new QFrame(this);
    progressPnl->setObjectName(QStringLiteral("progressPnl"));
    progressPnl->setFrameShape(QFrame::NoFrame);
    progressPnl->setAutoFillBackground(true);
    QPalette pal = progressPnl->palette();
    pal.setColor(QPalette::Window, QColor(0xF3, 0xF3, 0xF3));
    progressPnl->setPalette(pal);
    progressPnl->setGeometry(0, 0, width(), kPanelHeight);

    FortschrittLbl = new QLabel(QStringLiteral("--"), progressPnl);
    FortschrittLbl->setObjectName(QStringLiteral("FortschrittLbl"));
    FortschrittLbl->move(16, 8);
    FortschrittLbl->resize(420, 16);

    ProgressBar1 = new QProgressBar(progressPnl);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(12, 28, 433, 29);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Fortschritt"));

    SpeedButton1 = new QToolButton(progressPnl);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(176, 60, 121, 33);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText(QStringLiteral("Abbrechen"));
    SpeedButton1->setFont(ArialPx(13, true));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SpeedButton1->installEventFilter(this);

    HTTP.SetWorkHandler([this](std::int64_t count) { HTTPWork(0, count); });
    HTTP.SetPumpHandler([this] {
        RefreshDisplay(false);
        QCoreApplication::processEvents();
    });

    FormCreate();
}

TUpDownLoadForm::~TUpDownLoadForm() {
    if (tempFd_ >= 0)
        ::close(tempFd_);
}

void TUpDownLoadForm::FormCreate() {
    ResetCurrentProxy();
    // Qt paints every widget through a back buffer, so the bar needs nothing more here.
}

void TUpDownLoadForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (progressPnl->parentWidget() == this)
        progressPnl->setGeometry(0, 0, width(), kPanelHeight);
}

bool TUpDownLoadForm::eventFilter(QObject* watched, QEvent* event) {
    // The cancel button is the one control of the progress panel: Return and Escape press it
    // as Space does, wherever the panel sits.
    if (watched == SpeedButton1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (SpeedButton1->isEnabled())
                SpeedButton1->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDownLoadForm::MoveOffScreen() {
    if (!offScreen_) {
        offScreen_ = true;
        // A window manager keeps part of a window it manages on the screen (openbox a tenth of
        // it), so while it is away the window is not handed to one. Nor does it take the
        // keyboard: the host that shows the panel keeps it.
        const bool shown = isVisible();
        setWindowFlag(Qt::X11BypassWindowManagerHint, true);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        if (shown)
            show();
    }
    offScreenCorrections_ = 0;
    KeepOffScreen();
}

void TUpDownLoadForm::KeepOffScreen() {
    // move() places the outer frame's top-left corner.
    const int top = -frameGeometry().height() - 10;
    if (frameGeometry().y() != top)
        move(x(), top);
}

void TUpDownLoadForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The platform gives the window its frame while showing it, after this event, and without a
    // move when only the frame grows: the rule is checked again once that is done.
    QTimer::singleShot(0, this, [this] { CorrectOffScreen(); });
}

void TUpDownLoadForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A frame added after the move, or a position the platform reports late, can bring the
    // window back down.
    CorrectOffScreen();
}

void TUpDownLoadForm::CorrectOffScreen() {
    // A few corrections only: a platform that refuses the position must not make us loop.
    if (offScreen_ && offScreenCorrections_ < 3 &&
        frameGeometry().y() != -frameGeometry().height() - 10) {
        ++offScreenCorrections_;
        KeepOffScreen();
    }
}

void TUpDownLoadForm::ReattachProgressPanel() {
    if (offScreen_) {
        offScreen_ = false;
        const bool shown = isVisible();
        setWindowFlag(Qt::X11BypassWindowManagerHint, false);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (shown)
            show();
    }
    progressPnl->setParent(this);
    progressPnl->setGeometry(0, 0, width(), kPanelHeight);
    progressPnl->show();
}

std::string TUpDownLoadForm::BuildRequestUrl(const std::string& base,
                                             const std::vector<std::string>& fields) {
    return vx::BuildRequestUrl(base, fields);
}

void TUpDownLoadForm::LoadProxySettings(const std::vector<std::string>& lines) {
    vx::LoadProxySettings(lines);
}

void TUpDownLoadForm::ApplyProxySettings(HttpClient& client) {
    PutProxyOnClient(client, CurrentProxy(), false);
}

std::string TUpDownLoadForm::QueryText(const std::string& base,
                                       const std::vector<std::string>& fields) {
    std::string result;
    WaitCursor cursor;
    HTTP.Settings().username.clear();
    HTTP.Settings().password.clear();
    PutProxyOnClient(HTTP, CurrentProxy(), true); // a bad port leaves here, before any request
    HTTP.Settings().contentType = "text";
    const std::string url = BuildRequestUrl(base, fields);
    BeginMeter(url, false);
    try {
        std::string body;
        if (HTTP.Get(url, body))
            result = NormaliseLineBreaks(DecodeHostText(body));
        outcome_ = HTTP.LastOutcome();
    } catch (const std::exception& e) {
        result.clear(); // the transfer layer reports failure by its result only
        outcome_ = TransferOutcome{TransferCause::Other, HostOfUrl(url), 0, 0, -1, 0, e.what()};
    }
    EndMeter();
    return result;
}

void TUpDownLoadForm::ShowProgressText(std::int64_t value) {
    FortschrittLbl->setText(
        QString::fromStdString(TransferLabelText(value, ExpectedSize, GroupSeparator())));
}

bool TUpDownLoadForm::DownloadFile(const std::string& url, const std::string& destination,
                                   std::int32_t expectedSize, int mode) {
    if (url.size() < 8)
        return false;
    // The destination's folder is the caller's own path; below it nothing is followed.
    const auto cut = destination.find_last_of(platform::kPathSeps);
    const std::string folderPath = cut == std::string::npos ? std::string() : destination.substr(0, cut + 1);
    const platform::UniqueFd folder(
        ::openat(AT_FDCWD, folderPath.empty() ? "." : folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw FileCreateError(folderPath + kTempFileLeaf);
    return DownloadFileAt(url, folder.Get(), folderPath, destination.substr(folderPath.size()),
                          expectedSize, mode);
}

bool TUpDownLoadForm::DownloadFileAt(const std::string& url, int folder,
                                     const std::string& folderPath, const std::string& name,
                                     std::int32_t expectedSize, int /*mode*/,
                                     const DownloadBodyOptions& options) {
    if (url.size() < 8)
        return false;
    const auto cut = name.find_last_of('/');
    TempFileName = folderPath + (cut == std::string::npos ? std::string() : name.substr(0, cut + 1)) +
                   kTempFileLeaf;
    if (tempFd_ >= 0) {
        ::close(tempFd_);
        tempFd_ = -1;
    }
    const std::optional<platform::Beneath> place = platform::OpenBeneath(folder, name);
    if (!place)
        throw FileCreateError(TempFileName);
    const int dir = place->folder.Get();
    if (RemoveIfExists(dir, kTempFileLeaf))
        QCoreApplication::processEvents();
    tempFd_ = CreateExclusive(dir, kTempFileLeaf);
    if (tempFd_ < 0)
        throw FileCreateError(TempFileName);

    bool result = false;
    try {
        HttpSettings& s = HTTP.Settings();
        s.referer = RefererOf(url);
        s.userAgent = kDownloadUserAgent;
        s.handleRedirects = true;
        s.redirectMaximum = kDownloadRedirects;

        ExpectedSize = expectedSize;
        if (ExpectedSize > 0) {
            if (progressPnl->parentWidget() == this) {
                setAttribute(Qt::WA_ShowWithoutActivating, false);
                show();
                activateWindow();
            } else {
                // The panel is on the host's page: the window is shown, as always, but the
                // keyboard stays with the host, on the panel's cancel button.
                setAttribute(Qt::WA_ShowWithoutActivating, true);
                show();
                SpeedButton1->setFocus(Qt::OtherFocusReason);
            }
            QCoreApplication::processEvents();
            ProgressBar1->setMaximum(100);
            WorkEventCount = 0;
        }

        // With a known size the body may not grow past it: an endless reply cannot fill the disk.
        std::int64_t written = 0;
        bool oversize = false;
        const int fd = tempFd_;
        const std::int64_t limit = options.limit > 0 ? std::min(options.limit, LargestBodyFor(ExpectedSize))
                                                     : LargestBodyFor(ExpectedSize);
        int writeError = 0;
        const HttpClient::BodySink sink = [&](const char* data, std::size_t size) {
            if (!WriteAll(fd, data, size)) {
                writeError = errno != 0 ? errno : EIO;
                return false;
            }
            if (options.tap)
                options.tap(data, size);
            written += static_cast<std::int64_t>(size);
            if (limit > 0 && written > limit) {
                oversize = true;
                return false;
            }
            return true;
        };
        BeginMeter(url, ExpectedSize > 0);
        const bool got = HTTP.Get(url, sink);
        RefreshDisplay(true); // the end: a complete body stands at 100 in the bar as in the label
        EndMeter();
        outcome_ = HTTP.LastOutcome();
        outcome_.silentSeconds = meter_.SecondsWaiting(TransferMeter::Clock::now());
        if (oversize) {
            outcome_.cause = TransferCause::TooLarge;
        } else if (writeError != 0) {
            outcome_.cause = TransferCause::WriteFailed;
            outcome_.osError = writeError;
        }
        if (!got && !oversize) {
            ::close(tempFd_);
            tempFd_ = -1;
            RemoveIfExists(dir, kTempFileLeaf); // no partial body is left behind
            return false;
        }

        const std::int64_t n = MoveOntoDestination(dir, kTempFileLeaf, tempFd_, place->leaf);
        ::close(tempFd_);
        tempFd_ = -1;
        if (n == -1) { // destination not creatable
            outcome_.cause = TransferCause::WriteFailed;
            outcome_.osError = errno;
            RemoveIfExists(dir, kTempFileLeaf);
            return false;
        }
        if (n >= 0)
            result = !oversize && (ExpectedSize <= 0 || n == ExpectedSize);
        if (n >= 0 && !oversize && !result) {
            outcome_.cause = TransferCause::SizeMismatch;
            outcome_.received = n;
            outcome_.expected = ExpectedSize;
        } else if (n == -2 && outcome_.cause == TransferCause::None) {
            outcome_.cause = TransferCause::WriteFailed;
            outcome_.osError = errno;
        }
        if (isVisible())
            hide();
    } catch (const std::exception&) {
        result = false;
        if (tempFd_ >= 0) {
            ::close(tempFd_);
            tempFd_ = -1;
        }
        RemoveIfExists(dir, kTempFileLeaf);
    }
    if (tempFd_ >= 0) {
        ::close(tempFd_);
        tempFd_ = -1;
    }
    return result;
}

void TUpDownLoadForm::HTTPWork(int /*workMode*/, std::int64_t /*workCount*/) {
    ++WorkEventCount;
    RefreshDisplay(false);
}

void TUpDownLoadForm::BeginMeter(const std::string& url, bool download) {
    meterHost_ = HostOfUrl(url);
    meterDownload_ = download;
    metering_ = true;
    const auto now = TransferMeter::Clock::now();
    meter_.Start(now);
    lastRefresh_ = now;
    if (download) {
        ProgressBar1->setFormat(QString::fromStdString(WaitingText(meterHost_, 0)));
        ProgressBar1->setTextVisible(true);
    }
}

void TUpDownLoadForm::EndMeter() {
    metering_ = false;
    if (!meterDownload_ && OnWaiting)
        OnWaiting(std::string());
}

void TUpDownLoadForm::RefreshDisplay(bool now) {
    if (!metering_)
        return;
    // Four times a second: the counter never lags the bytes on disk by more than that.
    const auto at = TransferMeter::Clock::now();
    if (!now && at - lastRefresh_ < std::chrono::milliseconds(200))
        return;
    lastRefresh_ = at;
    meter_.Sample(at, HTTP.BytesSoFar());
    const int waited = meter_.SecondsWaiting(at);
    if (!meterDownload_) {
        if (OnWaiting && !meter_.AnyByte())
            OnWaiting(WaitingText(meterHost_, waited));
        return;
    }
    // The bytes shown are those written to "temp.fil": the body is written before it counts.
    const std::int64_t bytes = meter_.Bytes();
    const int percent = ExpectedSize > 0 ? ProgressPercent(bytes, ExpectedSize) : 0;
    ShowProgressText(bytes);
    ProgressBar1->setValue(percent);
    std::string detail;
    if (!meter_.AnyByte())
        detail = WaitingText(meterHost_, waited);
    else if (waited >= kStallNoticeSeconds)
        detail = StallText(waited) + " · " + std::to_string(percent) + " %";
    else
        detail = ProgressDetailText(percent, meter_.BytesPerSecond(), ExpectedSize - bytes);
    ProgressBar1->setFormat(QString::fromStdString(detail));
}

void TUpDownLoadForm::SpeedButton1Click() {
    HTTP.Abort();
    hide();
}

} // namespace vx
