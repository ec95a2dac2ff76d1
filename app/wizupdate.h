#pragma once
// The wizard window: pages, the four buttons, the channel choice and the restart of the caller.
// The information query and the download step are entry actions of pages 1, 4 and 2.
#include <QWidget>
#include <memory>
#include <string>

#include "transfer/proxy_info.h"

namespace Ui {
class TWizUpdate;
}

namespace vx {

class TWizUpdate : public QWidget {
    Q_OBJECT

  public:
    // programFolder: the folder of the updater's executable (host settings, host program and
    // side picture live there); firstArgument: the first command-line argument, or "".
    TWizUpdate(QString programFolder, QString firstArgument, QWidget* parent = nullptr);
    ~TWizUpdate() override;

    void SetPageState(int page);
    void SetStatus(const QString& text, const QColor& color); // colour accepted, not used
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

  protected:
    void showEvent(QShowEvent* event) override;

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
    // Starts the caller named by the first argument; true when the process was ended.
    bool RestartCaller();

    // Entry actions of the information and download pages.
    void ShowUpdateInfoPrimary();
    void ShowUpdateInfoAlternative();
    void RunDownload();

    std::unique_ptr<Ui::TWizUpdate> ui;
    QString programFolder_;
    QString firstArgument_;
    int fertigTag_ = 0;
    bool shown_ = false;
};

} // namespace vx
