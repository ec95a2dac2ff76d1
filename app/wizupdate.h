#pragma once
// The wizard window: pages, the four buttons, the channel choice and the restart of the caller.
// The information query and the download step are entry actions of pages 1, 4 and 2.
#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>

#include "app/download_folder.h"
#include "app/save_dialog.h"
#include "app/signature_gate.h"
#include "transfer/http_client.h"
#include "transfer/proxy_info.h"
#include "zip/mini_zip.h"

namespace Ui {
class TWizUpdate;
}

namespace vx {

class TUpDownLoadForm;

class TWizUpdate : public QWidget {
    Q_OBJECT

  public:
    // programFolder: the folder of the updater's executable (host settings, host program and
    // side picture live there); firstArgument: the first command-line argument, or "".
    TWizUpdate(QString programFolder, QString firstArgument, QWidget* parent = nullptr);
    ~TWizUpdate() override;

    // The transfer window, created after the wizard and before it is first shown.
    void SetTransferForm(TUpDownLoadForm* form) { transfer_ = form; }

    void SetPageState(int page);
    void SetStatus(const QString& text, const QColor& color); // colour accepted, not used
    // The download page's visible report: the signature verdict and every reason why an
    // update is refused or a step failed, one line each, below the progress display.
    void ReportOnPage(const QString& line);
    QString PageReport() const;
    // A transient line below the report while a request waits ("Verbindung zu <host> … 3 s");
    // "" removes it.
    void ShowWaiting(const QString& text);
    void SetInstalledVersion(const std::string& version);
    void MoveInfoControls();

    int PageIndex() const;
    int FertigTag() const { return fertigTag_; }
    void SetFertigTag(int tag) { fertigTag_ = tag; }

    bool PrimaryChannel = false;
    std::string InstalledVersion;
    std::string ServerBaseUrl;
    std::string ChannelPassword;
    int DownloadMode = 1;
    TProxyInfo WizardProxy;

    HttpClient HTTP;      // the wizard's own client for the information query
    TMiniZip MiniZip1;    // unpacks zip updates
    TSaveDialog SaveDialog1;

    struct UpdateFileAnswer {
        std::string fileName; // empty when the server could not be asked
        std::string sizeText;
    };
    // Asks the channel's server for the update file's name and size through the transfer
    // window, handing it the wizard's proxy first.
    UpdateFileAnswer QueryUpdateFile();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Return presses the focused button or else Weiter; Escape is Abbrechen.
    void keyPressEvent(QKeyEvent* event) override;

  private slots:
    void Notebook1PageChanged(int page);
    void nextBtnClick();
    void backbtnClick();
    void fertigbtnClick();
    void cancelbtnClick();
    void HelpBtnClick();

  private:
    void FormCreate();
    void FormShow();
    void LoadHostSettingsStep();
    void GoToPage(int page);
    // Moves the focus to the first control of the page shown, if it has one.
    void FocusFirstControl();
    // Starts the caller named by the first argument; true when the process was ended.
    bool RestartCaller();

    // Entry actions of the information and download pages.
    void ShowUpdateInfoPrimary();
    void ShowUpdateInfoAlternative();
    void ShowUpdateInfo();
    void updatefreiedChange(const QString& text);
    // The reply with CR LF after every line, or "" on any failure.
    std::string FetchUpdateInfo(const std::string& url);
    void RunDownload();
    // Downloads onto `name` below the open download folder (see download_folder.h).
    bool DownloadUpdate(const std::string& url, const DownloadFolder& folder,
                        const std::string& name, std::int32_t expectedSize, bool nameIsSafe,
                        SignatureGate& gate);
    void SaveDownloadedUpdate(const DownloadFolder& folder, const std::string& name);
    // The file request for a name as the server knows it.
    std::string FileRequestUrl(const std::string& requestName) const;
    // With a publisher key: fetches "<requestName>.minisig" (at most the size of a signature
    // file) before the body, so that the body can be hashed while it arrives.
    SignatureGate FetchSignature(const std::string& requestName, const DownloadFolder& folder,
                                 const std::string& name);
    // After the body: true without a key, and for a good signature whose comment binds it to
    // this product, the requested name and the offered version; the verdict then stands on the
    // page and in Memo1. A refusal ends the step like a failed download: the file is removed,
    // the reason stays on the page and is Memo1's one line.
    bool AcceptSignedUpdate(SignatureGate& gate, const std::string& requestName,
                            const DownloadFolder& folder, const std::string& name);
    void BorrowProgressPanel();
    void EndDownloadStep();

    std::unique_ptr<Ui::TWizUpdate> ui;
    TUpDownLoadForm* transfer_ = nullptr;
    QString programFolder_;
    QString firstArgument_;
    int fertigTag_ = 0;
    bool shown_ = false;
    bool downloadStepRunning_ = false;
    bool downloadMayRetry_ = false; // the last download failed or was cancelled: Weiter retries
    QStringList reportLines_;
    QString waitingLine_;
    void RenderReport();
    // Moves the window as little as needed to have all of it inside the screen's free area.
    void KeepOnScreen();
};

} // namespace vx
