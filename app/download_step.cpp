// The download page: ask for the update file, download it with the transfer window's progress
// panel on the page, then install it (administrators) or save it.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <filesystem>

#include "app/download_folder.h"
#include "app/memo_text.h"
#include "app/update_reply.h"
#include "app/wizard_dialogs.h"
#include "app/wizupdate.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/process.h"
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/paths.h"
#include "transfer/fileutil.h"
#include "transfer/request_rules.h"
#include "transfer/updownload_form.h"
#include "ui_wizupdate.h"

namespace vx {
namespace {

const char* const kToken = "patcher-3-57";

// Names from the server may use '\' as folder separator.
std::string LocalName(std::string name) {
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace

void TWizUpdate::RunDownload() {
    bool processEnded = false;
    // Whatever happens below, unless the process ended, the panel goes back and the wizard can
    // only be finished.
    struct Finally {
        TWizUpdate& w;
        bool& ended;
        ~Finally() {
            if (!ended)
                w.EndDownloadStep();
        }
    } finally{*this, processEnded};

    const UpdateFileAnswer answer = QueryUpdateFile();
    if (!isVisible()) // the wizard was left while the server was asked
        return;
    ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(answer.fileName)));
    ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(answer.sizeText)));

    const std::string folder = PrepareDownloadFolder(TempFolder());
    const std::string target = folder + LocalName(answer.fileName);
    const std::string url = BuildRequestUrl(ServerBaseUrl + "getupdatefile.php",
                                            {"Tpw;" + ChannelPassword,
                                             "Tfname;" + RequestFileName(answer.fileName),
                                             std::string("TToken;") + kToken});

    BorrowProgressPanel();
    const std::optional<std::int32_t> expected = ParseSizeText(answer.sizeText);
    if (!expected)
        throw InvalidIntegerError(answer.sizeText);

    if (!DownloadUpdate(url, target, *expected, IsSafeUpdateFileName(answer.fileName)))
        return;

    if (IsAdministrator()) {
        const int reply = UDMessageDlg(
            QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"), 3,
            mbYes | mbNo, this);
        if (reply != mrYes) {
            SaveDownloadedUpdate(target);
            return;
        }
        std::string program = target;
        if (target.find(".zip") != std::string::npos) {
            MiniZip1.ZipFileName(target);
            MiniZip1.UnzipAll(FolderOf(target)); // a damaged archive shows when the start fails
            program = ReplaceFileExt(target, "exe");
            QCoreApplication::processEvents();
        }
        if (platform::OpenFile(program, "/silent")) {
            processEnded = true;
            platform::EndProcess();
            return;
        }
        WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
        return;
    }
    if (UDMessageDlg(QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"), 0,
                     mbYes | mbNo, this) == mrYes)
        SaveDownloadedUpdate(target);
}

bool TWizUpdate::DownloadUpdate(const std::string& url, const std::string& target,
                                std::int32_t expectedSize, bool nameIsSafe) {
    // A name that would leave the download folder is never fetched.
    const bool ok = nameIsSafe && transfer_->DownloadFile(url, target, expectedSize, DownloadMode);
    if (!ok) {
        UDMessageDlg(QStringLiteral("Der Download vom Server war nicht erfolgreich!"), 2, mbOK, this);
        // What the server sent instead, typically a short refusal text; a large body that only
        // missed its size is shown in part rather than loaded whole into the memo.
        constexpr qint64 kShownBytes = 1 << 20;
        QFile received(QString::fromStdString(target));
        if (nameIsSafe && received.open(QIODevice::ReadOnly))
            ui->Memo1->setPlainText(BreakLongLines(
                QString::fromStdString(DecodeHostText(received.read(kShownBytes).toStdString()))));
    }
    return ok;
}

void TWizUpdate::SaveDownloadedUpdate(const std::string& target) {
    const std::string name = target.substr(FolderOf(target).size());
    SaveDialog1.Title = QStringLiteral("Heruntergeladenes Update speichern");
    SaveDialog1.FileName = QString::fromStdString(ReplaceFileExt(name, "exe"));
    SaveDialog1.InitialDir = QString::fromStdString(GetUserDocumentsFolder());
    if (!SaveDialog1.Execute(this))
        return;
    const std::string chosen = SaveDialog1.FileName.toStdString();
    if (target.find(".zip") != std::string::npos) {
        MiniZip1.ZipFileName(target);
        MiniZip1.UnzipAll(FolderOf(chosen)); // the members land there; the chosen name is unused
        return;
    }
    std::error_code ec; // the outcome of the copy is not reported
    std::filesystem::copy_file(target, chosen, std::filesystem::copy_options::overwrite_existing, ec);
}

void TWizUpdate::BorrowProgressPanel() {
    QFrame* panel = transfer_->progressPnl;
    panel->setParent(ui->Panel15);
    panel->setGeometry(5, ui->Textfolie3->geometry().bottom() + 1, ui->Panel15->width() - 10,
                       panel->height());
    panel->show();
    ui->fertigbtn->setEnabled(false);
    ui->cancelbtn->setEnabled(false);
    transfer_->move(transfer_->x(), -transfer_->height() - 10);
    downloadStepRunning_ = true;
}

void TWizUpdate::EndDownloadStep() {
    downloadStepRunning_ = false;
    if (transfer_->progressPnl->parentWidget() != transfer_)
        transfer_->ReattachProgressPanel();
    ui->cancelbtn->setEnabled(true);
    ui->fertigbtn->setEnabled(true);
    SetFertigTag(1);
    ui->fertigbtn->setText(QStringLiteral("Beenden"));
}

} // namespace vx
