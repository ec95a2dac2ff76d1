// The download page: ask for the update file, download it with the transfer window's progress
// panel on the page, then install it (administrators) or save it.
#include <QCoreApplication>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/archive_scope.h"
#include "app/download_folder.h"
#include "app/outcome_text.h"
#include "app/memo_text.h"
#include "app/update_reply.h"
#include "app/wizard_dialogs.h"
#include "app/wizupdate.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/beneath.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/read_start.h"
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/paths.h"
#include "transfer/download_file.h"
#include "transfer/fileutil.h"
#include "transfer/request_rules.h"
#include "transfer/updownload_form.h"
#include "zip/member_name.h"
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

// True when the unpack put the archive's top-level member `leaf` in place.
bool WroteMember(const UnzipReport& report, const std::string& leaf) {
    for (const std::string& member : report.written) {
        const auto path = zip::ResolveMemberPath(member);
        if (path && path->folders.empty() && path->leaf == leaf)
            return true;
    }
    return false;
}

// At most `limit` bytes from the start of the regular file `name` below `folder`.
std::optional<std::string> ReadFileStart(int folder, const std::string& name, std::size_t limit) {
    const platform::UniqueFd fd = platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return platform::ReadStart(fd.Get(), limit);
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
    ui->DownloadReport->clear();

    const UpdateFileAnswer answer = QueryUpdateFile();
    if (!isVisible()) // the wizard was left while the server was asked
        return;
    ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(answer.fileName)));
    ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(answer.sizeText)));

    // From here on the download folder is only reached through this descriptor. It is ours
    // alone; whatever an earlier run left in it goes, so nothing stale can be started.
    const DownloadFolder folder = PrepareDownloadFolder(TempFolder());
    EmptyFolder(folder.fd.Get());
    const std::string name = LocalName(answer.fileName);
    const std::string target = folder.path + name;
    const std::string url = FileRequestUrl(RequestFileName(answer.fileName));

    BorrowProgressPanel();
    const std::optional<std::int32_t> expected = ParseSizeText(answer.sizeText);
    if (!expected)
        throw InvalidIntegerError(answer.sizeText);

    const bool nameIsSafe = IsSafeUpdateFileName(answer.fileName);
    // With a publisher key nothing unsigned goes further: not unpacked, started or saved.
    SignatureGate gate;
    if (nameIsSafe)
        gate = FetchSignature(RequestFileName(answer.fileName), folder, name);
    if (!gate.refusal.empty()) {
        AcceptSignedUpdate(gate, RequestFileName(answer.fileName), folder, name);
        return;
    }
    if (!DownloadUpdate(url, folder, name, *expected, nameIsSafe, gate))
        return;
    if (!AcceptSignedUpdate(gate, RequestFileName(answer.fileName), folder, name))
        return;

    if (IsAdministrator()) {
        const int reply = UDMessageDlg(
            QStringLiteral("Download war erfolgreich.\r\n\r\nUpdate jetzt installieren?"), 3,
            mbYes | mbNo, this);
        if (reply != mrYes) {
            SaveDownloadedUpdate(folder, name);
            return;
        }
        std::string program = name;
        if (target.find(".zip") != std::string::npos) {
            program = ReplaceFileExt(name, "exe");
            // Unpacked beside the archive, inside the folder we hold open. Only a complete
            // unpack that wrote the installer itself in this run leads to a start.
            UnzipReport report;
            if (const auto place = platform::OpenBeneath(folder.fd.Get(), name)) {
                ArchiveScope archive(MiniZip1, place->folder.Get(), place->leaf);
                MiniZip1.UnzipAllInto(place->folder.Get(), FolderOf(target));
                report = MiniZip1.LastReport();
            }
            QCoreApplication::processEvents();
            std::string problem = UnpackProblemText(report);
            if (problem.empty() && !WroteMember(report, program.substr(FolderOf(program).size())))
                problem = "das Archiv enthält kein " + program.substr(FolderOf(program).size());
            if (!problem.empty()) {
                ReportOnPage(QString::fromStdString("Entpacken fehlgeschlagen, das Update wird "
                                                    "nicht installiert: " + problem));
                WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
                return;
            }
        }
        if (platform::OpenFileAt(folder.fd.Get(), program, "/silent", folder.path + program)) {
            processEnded = true;
            platform::EndProcess();
            return;
        }
        WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
        return;
    }
    if (UDMessageDlg(QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"), 0,
                     mbYes | mbNo, this) == mrYes)
        SaveDownloadedUpdate(folder, name);
}

std::string TWizUpdate::FileRequestUrl(const std::string& requestName) const {
    return BuildRequestUrl(ServerBaseUrl + "getupdatefile.php",
                           {"Tpw;" + ChannelPassword, "Tfname;" + requestName,
                            std::string("TToken;") + kToken});
}

bool TWizUpdate::DownloadUpdate(const std::string& url, const DownloadFolder& folder,
                                const std::string& name, std::int32_t expectedSize,
                                bool nameIsSafe, SignatureGate& gate) {
    DownloadBodyOptions options;
    if (gate.hash)
        options.tap = [&gate](const char* data, std::size_t size) { gate.hash->Update(data, size); };
    // A name that would leave the download folder is never fetched.
    const bool ok = nameIsSafe && transfer_->DownloadFileAt(url, folder.fd.Get(), folder.path, name,
                                                            expectedSize, DownloadMode, options);
    if (!ok) {
        UDMessageDlg(QStringLiteral("Der Download vom Server war nicht erfolgreich!"), 2, mbOK, this);
        // What the server sent instead, typically a short refusal text; a large body that only
        // missed its size is shown in part rather than loaded whole into the memo. The file
        // itself goes: a partial update is never left behind.
        if (nameIsSafe) {
            if (const auto text = ReadFileStart(folder.fd.Get(), name, 1 << 20))
                ui->Memo1->setPlainText(BreakLongLines(QString::fromStdString(DecodeHostText(*text))));
            RemoveBeneath(folder.fd.Get(), name);
        }
    }
    return ok;
}

void TWizUpdate::BorrowProgressPanel() {
    QFrame* panel = transfer_->progressPnl;
    panel->setParent(ui->Panel15);
    panel->setGeometry(5, ui->Textfolie3->geometry().bottom() + 1, ui->Panel15->width() - 10,
                       panel->height());
    panel->show();
    ui->fertigbtn->setEnabled(false);
    ui->cancelbtn->setEnabled(false);
    transfer_->MoveOffScreen();
    downloadStepRunning_ = true;
}

void TWizUpdate::EndDownloadStep() {
    downloadStepRunning_ = false;
    if (transfer_->progressPnl->parentWidget() != transfer_)
        transfer_->ReattachProgressPanel();
    ui->cancelbtn->setEnabled(true);
    ui->fertigbtn->setEnabled(true);
    SetFertigTag(1);
    ui->fertigbtn->setText(QStringLiteral("&Beenden"));
}

} // namespace vx
