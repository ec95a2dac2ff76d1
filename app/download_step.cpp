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
#include "app/cause_text.h"
#include "app/download_folder.h"
#include "app/memo_text.h"
#include "app/outcome_text.h"
#include "app/owner_window.h"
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
#include "ui_wizupdate.h"
#include "zip/member_name.h"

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

// The server's text on one line, without control characters, at most 120 characters.
std::string ShortServerText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        if (control) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (out.size() > 120) {
        out.resize(120);
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80)
            out.pop_back(); // no cut UTF-8 sequence
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0)
            out.pop_back();
        out += "…";
    }
    return out;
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
    reportLines_.clear();
    waitingLine_.clear();
    RenderReport();
    downloadMayRetry_ = false;
    ui->nextBtn->setEnabled(false);

    // While the server is asked for the file, the page says whom and for how long.
    transfer_->OnWaiting = [this](const std::string& text) {
        ShowWaiting(QString::fromStdString(text));
    };
    const UpdateFileAnswer answer = QueryUpdateFile();
    transfer_->OnWaiting = nullptr;
    ShowWaiting(QString());
    if (!isVisible()) // the wizard was left while the server was asked
        return;
    if (transfer_->LastOutcome().cause != TransferCause::None) {
        ReportOnPage(QString::fromStdString(CauseLine(transfer_->LastOutcome())));
        downloadMayRetry_ = true;
    }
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
    if (!expected) {
        // The specified error box follows; the page says what the server's answer lacked.
        if (transfer_->LastOutcome().cause == TransferCause::None) {
            ReportOnPage(QString::fromStdString(
                "Die Antwort des Servers nennt keine gültige Dateigröße (" +
                (answer.sizeText.empty() ? std::string("leer")
                                         : "„" + ShortServerText(answer.sizeText) + "“") +
                ")."));
            downloadMayRetry_ = true;
        }
        throw InvalidIntegerError(answer.sizeText);
    }

    const bool nameIsSafe = IsSafeUpdateFileName(answer.fileName);
    // With a publisher key nothing unsigned goes further: not unpacked, started or saved.
    SignatureGate gate;
    if (nameIsSafe)
        gate = FetchSignature(RequestFileName(answer.fileName), folder, name);
    if (!gate.refusal.empty()) {
        AcceptSignedUpdate(gate, RequestFileName(answer.fileName), folder, name);
        downloadMayRetry_ = true;
        return;
    }
    if (!DownloadUpdate(url, folder, name, *expected, nameIsSafe, gate))
        return;
    if (!AcceptSignedUpdate(gate, RequestFileName(answer.fileName), folder, name)) {
        downloadMayRetry_ = true;
        return;
    }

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
                                                    "nicht installiert: " +
                                                    problem));
                WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
                return;
            }
        }
        switch (platform::StartInstallerAt(folder.fd.Get(), program, "/silent",
                                           folder.path + program, OwnerWindowOf(this))) {
        case platform::StartOutcome::Started:
            processEnded = true;
            platform::EndProcess();
            return;
        case platform::StartOutcome::Declined: // Windows' consent prompt was answered with no
            ui->Memo1->appendPlainText(QStringLiteral("Die Installation wurde nicht bestätigt."));
            ReportOnPage(QStringLiteral("Die Installation wurde nicht bestätigt."));
            return;
        case platform::StartOutcome::Failed:
            break;
        }
        ReportOnPage(QString::fromStdString("Das Installationsprogramm " + program +
                                            " konnte nicht gestartet werden."));
        WarnError(this, QStringLiteral("Es ist ein Fehler aufgetreten"));
        return;
    }
    if (UDMessageDlg(QStringLiteral("Kein Admin angemeldet!\r\n\r\nUpdatedatei sichern?"), 0,
                     mbYes | mbNo, this) == mrYes)
        SaveDownloadedUpdate(folder, name);
}

std::string TWizUpdate::FileRequestUrl(const std::string& requestName) const {
    return BuildRequestUrl(
        ServerBaseUrl + "getupdatefile.php",
        {"Tpw;" + ChannelPassword, "Tfname;" + requestName, std::string("TToken;") + kToken});
}

bool TWizUpdate::DownloadUpdate(const std::string& url, const DownloadFolder& folder,
                                const std::string& name, std::int32_t expectedSize, bool nameIsSafe,
                                SignatureGate& gate) {
    DownloadBodyOptions options;
    if (gate.hash)
        options.tap = [&gate](const char* data, std::size_t size) {
            gate.hash->Update(data, size);
        };
    // A name that would leave the download folder is never fetched.
    const bool ok = nameIsSafe && transfer_->DownloadFileAt(url, folder.fd.Get(), folder.path, name,
                                                            expectedSize, DownloadMode, options);
    if (!ok) {
        // The cause stands on the page before the box says that it failed. What the server
        // sent instead, typically a short refusal text, goes to the memo; a large body that only
        // missed its size is shown in part rather than loaded whole. The file itself goes: a
        // partial update is never left behind.
        std::optional<std::string> sent;
        if (!nameIsSafe) {
            ReportOnPage(
                QString::fromStdString("Der Server nennt einen unzulässigen Dateinamen: " + name));
        } else {
            sent = ReadFileStart(folder.fd.Get(), name, 1 << 20);
            RemoveBeneath(folder.fd.Get(), name);
            std::string line = CauseLine(transfer_->LastOutcome());
            // A short body of the wrong size is the server's own refusal text: it says why.
            if (sent && transfer_->LastOutcome().cause == TransferCause::SizeMismatch &&
                transfer_->LastOutcome().received <= 200) {
                const std::string said = ShortServerText(DecodeHostText(*sent));
                if (!said.empty())
                    line += " Antwort des Servers: „" + said + "“";
            }
            ReportOnPage(QString::fromStdString(line));
            downloadMayRetry_ = true;
        }
        UDMessageDlg(QStringLiteral("Der Download vom Server war nicht erfolgreich!"), 2, mbOK,
                     this);
        if (sent)
            ui->Memo1->setPlainText(BreakLongLines(QString::fromStdString(DecodeHostText(*sent))));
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
    if (downloadMayRetry_) {
        ui->nextBtn->setEnabled(true);
        ReportOnPage(QStringLiteral("Weiter versucht den Download erneut."));
    }
}

} // namespace vx
