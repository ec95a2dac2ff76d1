// The information pages: asking the channel's server what is new, and the question for the
// update file's name and size that starts the download step.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStackedWidget>

#include <chrono>

#include "app/cause_text.h"
#include "app/memo_text.h"
#include "app/update_reply.h"
#include "app/wizupdate.h"
#include "settings/encoding.h"
#include "settings/host_settings.h"
#include "settings/text.h"
#include "transfer/request_rules.h"
#include "transfer/transfer_meter.h"
#include "transfer/updownload_form.h"
#include "ui_wizupdate.h"

namespace vx {
namespace {

// The navy colour marks waiting and success in the status line; the red one marks only the failed
// connection below.
const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// The cursor comes back on every way out of a scope, including FetchUpdateInfo's early return on
// failure. Copying is deleted because a copy would restore the cursor a second time.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Gets the text at `url` through the shared client. On success it returns the text decoded and
// with normalised line breaks. On failure it returns an empty string, and the status line holds
// the cause.
std::string TWizUpdate::FetchUpdateInfo(const std::string& url) {
    WaitCursor cursor;
    transfer_->ApplyProxySettings(HTTP);
    HTTP.Settings().contentType = "text";
    SetStatus(QStringLiteral("Verbindungsversuch - Bitte warten ..."), kNavy);
    // Lets the status text be painted before the blocking request starts.
    QCoreApplication::processEvents();
    // While no byte came, the status line says whom the wizard waits for and how long.
    const std::string host = HostOfUrl(url);
    TransferMeter meter;
    meter.Start(TransferMeter::Clock::now());
    auto shown = TransferMeter::Clock::now();
    // While this request runs, each call samples the byte count. Until the first byte arrives, it
    // rewrites the waiting text at most every 250 ms; for example, called every 50 ms, it rewrites
    // on every fifth call. It always processes events so the window stays responsive.
    HTTP.SetPumpHandler([&] {
        const auto now = TransferMeter::Clock::now();
        meter.Sample(now, HTTP.BytesSoFar());
        if (!meter.AnyByte() && now - shown >= std::chrono::milliseconds(250)) {
            shown = now;
            SetStatus(QString::fromStdString(WaitingText(host, meter.SecondsWaiting(now))), kNavy);
        }
        QCoreApplication::processEvents();
    });
    // The lambda holds `meter`, `shown` and `host` by reference. This guard's destructor puts back
    // a handler that only processes events, on both return paths, so the lambda is never called
    // after this frame ends.
    struct RestorePump {
        HttpClient& http;
        ~RestorePump() {
            http.SetPumpHandler([] { QCoreApplication::processEvents(); });
        }
    } restore{HTTP};
    std::string body;
    if (!HTTP.Get(url, body)) {
        // The specified words, then what happened.
        SetStatus(QStringLiteral("Fehler beim Verbindungsversuch! ") +
                      QString::fromStdString(CauseLine(HTTP.LastOutcome())),
                  kRed);
        return {};
    }
    SetStatus(QStringLiteral("OK"), kNavy);
    return NormaliseLineBreaks(DecodeHostText(body));
}

// Both channel entries run the same fetch; the channel only matters inside ShowUpdateInfo through
// PrimaryChannel.
void TWizUpdate::ShowUpdateInfoPrimary() {
    ShowUpdateInfo();
}
void TWizUpdate::ShowUpdateInfoAlternative() {
    ShowUpdateInfo();
}

void TWizUpdate::ShowUpdateInfo() {
    const UpdateInfo info =
        ParseUpdateInfo(FetchUpdateInfo(ServerBaseUrl + "lookforupdateinfo.php"));
    // A reply that parses to no lines changes nothing on the page.
    if (!info.hasLines)
        return; // the page keeps its states and the memo its text
    if (info.hasUpdateLine) {
        ui->updatefreied->setText(QString::fromStdString(info.offeredVersion));
        // A version text under 3 characters, such as "-", keeps Next disabled. Anything longer
        // enables Next and disables Finish.
        if (ui->updatefreied->text().size() < 3) {
            ui->nextBtn->setEnabled(false);
        } else {
            ui->nextBtn->setEnabled(true);
            ui->fertigbtn->setEnabled(false);
        }
    }
    // Only the alternative channel checks for an unchanged version. The primary channel always
    // shows the server's text in the memo.
    if (!PrimaryChannel && ui->updatefreied->text() == ui->aktver2ed->text()) {
        // Exact text comparison: any other version text counts as new.
        ui->UpdateInfoMemo->setPlainText(QStringLiteral("Keine neue Version gefunden!"));
        ui->nextBtn->setEnabled(false);
        ui->fertigbtn->setEnabled(true);
        SetFertigTag(2);
    } else {
        ui->UpdateInfoMemo->setPlainText(MemoText(info.text));
    }
    if (info.isErrorReport)
        ui->backbtn->setEnabled(true);
}

// "-" disables Next, relabels the finish button and sets tag 1. Any other text equal to the
// installed version only replaces the memo text and leaves the buttons as they are.
void TWizUpdate::updatefreiedChange(const QString& text) {
    if (text != QLatin1String("-")) {
        if (text == ui->aktver2ed->text())
            ui->UpdateInfoMemo->setPlainText(QStringLiteral("Keine neue Version gefunden!"));
        return;
    }
    ui->nextBtn->setEnabled(false);
    ui->fertigbtn->setText(QStringLiteral("&Beenden"));
    SetFertigTag(1);
}

TWizUpdate::UpdateFileAnswer TWizUpdate::QueryUpdateFile() {
    FieldSepGuard sep(';');
    std::vector<std::string> lines;
    // Proxy lines are sent only for a known, enabled proxy, and the auth lines only when
    // AuthNeeded is set; otherwise LoadProxySettings receives an empty list.
    if (ProxyKnown() && WizardProxy.UseProxy) {
        lines.push_back("useproxy=1");
        lines.push_back("proxyname=" + WizardProxy.ProxyName);
        lines.push_back("proxyport=" + WizardProxy.ProxyPort);
        if (WizardProxy.AuthNeeded) {
            lines.push_back("authneeded=1");
            lines.push_back("authname=" + WizardProxy.AuthName);
            lines.push_back("authpw=" + WizardProxy.AuthPw);
        }
    }
    transfer_->LoadProxySettings(lines);
    // The ';' joining key and value here is the same character given to FieldSepGuard above.
    const std::vector<std::string> fields{"Tpw;" + ChannelPassword};
    const std::string reply =
        DecodeHostText(transfer_->QueryText(ServerBaseUrl + "lookforupdate.php", fields));
    const UpdateFileReply parsed = ParseUpdateFileReply(reply);
    return {parsed.fileName, parsed.sizeText};
}

} // namespace vx
