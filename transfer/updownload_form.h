#pragma once
// The transfer window: text queries and file downloads over its own HTTP client, with a
// progress panel (label, bar, cancel button) that a host window may borrow during a download.
// The network work lives in HttpClient; this window only connects to it.
#include "transfer/http_client.h"
#include "transfer/transfer_meter.h"
#include "transfer/transfer_outcome.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QToolButton;

namespace vx {

// Extras of one download body.
struct DownloadBodyOptions {
    // A body growing past this many bytes (when > 0) is stopped and fails, below the limit that
    // the expected size gives, e.g. for a small companion file of unknown size.
    std::int64_t limit = 0;
    // Sees every byte written to "temp.fil", in order, as it arrives (e.g. to hash it).
    std::function<void(const char* data, std::size_t size)> tap;
};

class TUpDownLoadForm : public QWidget {
    Q_OBJECT

  public:
    explicit TUpDownLoadForm(QWidget* parent = nullptr);
    ~TUpDownLoadForm() override;

    // See BuildRequestUrl in transfer/request_rules.h.
    static std::string BuildRequestUrl(const std::string& base,
                                       const std::vector<std::string>& fields);
    // GET of BuildRequestUrl(base, fields) with CurrentProxy on the client; the reply with CR LF
    // after every line, "" on any failure (a reply longer than 1 MiB is one). A bad proxy port
    // throws ConversionError before anything is sent.
    std::string QueryText(const std::string& base, const std::vector<std::string>& fields);
    // Streams `url` into "temp.fil" beside `destination`, then moves it onto `destination`.
    // True when received and, for expectedSize > 0, exactly that size; a body growing past
    // LargestBodyFor(expectedSize) (transfer/body_limits.h) is stopped and fails. Throws FileError
    // ("Datei <name> kann nicht erstellt werden") when "temp.fil" cannot be created. `mode` is
    // accepted for callers; the whole body is kept.
    bool DownloadFile(const std::string& url, const std::string& destination,
                      std::int32_t expectedSize, int mode = 1);
    // DownloadFile onto `name` below the open folder `folder`, whose path `folderPath` (with its
    // trailing '/') serves only the texts: every file step works relative to the descriptor, and
    // a folder part of `name` must exist there as a real folder (no link).
    //
    // A failed or cancelled download leaves no "temp.fil" behind; what reached the destination
    // (a body of the wrong size) stays for the caller to read and remove.
    bool DownloadFileAt(const std::string& url, int folder, const std::string& folderPath,
                        const std::string& name, std::int32_t expectedSize, int mode = 1,
                        const DownloadBodyOptions& options = {});
    // Rebuilds CurrentProxy from "key=value" lines.
    void LoadProxySettings(const std::vector<std::string>& lines);
    // Puts CurrentProxy on another client; a bad port gives 1028.
    void ApplyProxySettings(HttpClient& client);

    // Why the last QueryText or download ended as it did.
    const TransferOutcome& LastOutcome() const { return outcome_; }
    // Told, about four times a second while a request waits for its first byte, what to show
    // ("Verbindung zu <host> … 3 s"); told "" when the request ends.
    std::function<void(const std::string& text)> OnWaiting;

    void HTTPWork(int workMode, std::int64_t workCount);
    void SpeedButton1Click();
    void FormCreate();

    // Puts progressPnl back onto this window after a host has borrowed it.
    void ReattachProgressPanel();
    // Keeps the window above the screen's top edge while a host shows the progress: its top at
    // minus its outer (frame) height minus 10, so no strip of a window manager's frame shows.
    // A frame that appears only once the window is shown is taken into account then. Until
    // then the window never takes the focus or becomes the active window.
    void MoveOffScreen();

    HttpClient HTTP;
    QFrame* progressPnl = nullptr;
    QLabel* FortschrittLbl = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    std::int32_t ExpectedSize = 0;
    std::int32_t WorkEventCount = 0;
    std::string TempFileName;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowProgressText(std::int64_t value);
    // Starts the display of a request to `url`; `download` when the panel shows its bytes.
    void BeginMeter(const std::string& url, bool download);
    void EndMeter();
    // Brings the display up to date when a quarter second passed since the last time, or at
    // once with `now`: the bytes received, percent, speed and time left, or the waiting notice.
    void RefreshDisplay(bool now);
    TransferMeter meter_;
    std::string meterHost_;
    bool metering_ = false;
    bool meterDownload_ = false;
    TransferMeter::Clock::time_point lastRefresh_{};
    TransferOutcome outcome_;
    int tempFd_ = -1;
    void KeepOffScreen();
    void CorrectOffScreen();
    bool offScreen_ = false;       // MoveOffScreen() holds until ReattachProgressPanel()
    int offScreenCorrections_ = 0; // moves made since then because the frame or position changed
};

} // namespace vx
