// The download page: ask for the update file, download it with the transfer window's progress
// panel on the page, then install it (administrators) or save it.
#include <QCoreApplication>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/download_folder.h"
#include "app/memo_text.h"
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
    const auto cut = path.find_last_of(platform::kPathSeps);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Lends an archive inside the download folder to the zip component for one use; the component
// must not keep a descriptor number that is closed afterwards.
class ArchiveScope {
  public:
    ArchiveScope(TMiniZip& zip, int folder, const std::string& name) : zip_(zip) {
        zip_.ZipFileAt(folder, name);
    }
    ~ArchiveScope() { zip_.ZipFileName(std::string()); }
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;

  private:
    TMiniZip& zip_;
};

// At most `limit` bytes from the start of the regular file `name` below `folder`.
std::optional<std::string> ReadFileStart(int folder, const std::string& name, std::size_t limit) {
    const platform::UniqueFd fd = platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK);
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return platform::ReadStart(fd.Get(), limit);
}

// Copies the downloaded file to the user's chosen path, replacing a file there but never
// writing through a symbolic link, into a special file or onto the download itself.
bool CopyOut(int folder, const std::string& name, const std::string& chosen) {
    const platform::UniqueFd in = platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK);
    struct stat from {};
    if (!in || ::fstat(in.Get(), &from) != 0 || !S_ISREG(from.st_mode))
        return false;
    const platform::UniqueFd out(
        ::openat(AT_FDCWD, chosen.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat to {};
    if (!out || ::fstat(out.Get(), &to) != 0 || !S_ISREG(to.st_mode) ||
        (to.st_dev == from.st_dev && to.st_ino == from.st_ino))
        return false;
    return ::ftruncate(out.Get(), 0) == 0 && CopyContent(in.Get(), out.Get()) == from.st_size;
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
            // Unpacked beside the archive, inside the folder we hold open.
            if (const auto place = platform::OpenBeneath(folder.fd.Get(), name)) {
                ArchiveScope archive(MiniZip1, place->folder.Get(), place->leaf);
                MiniZip1.UnzipAllInto(place->folder.Get(), FolderOf(target)); // a damaged archive shows when the start fails
            }
            program = ReplaceFileExt(name, "exe");
            QCoreApplication::processEvents();
        }
        switch (platform::StartInstallerAt(folder.fd.Get(), program, "/silent", folder.path + program,
                                           OwnerWindowOf(this))) {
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

void TWizUpdate::SaveDownloadedUpdate(const DownloadFolder& folder, const std::string& name) {
    const std::string target = folder.path + name;
    SaveDialog1.Title = QStringLiteral("Heruntergeladenes Update speichern");
    SaveDialog1.FileName = QString::fromStdString(ReplaceFileExt(target.substr(FolderOf(target).size()), "exe"));
    SaveDialog1.InitialDir = QString::fromStdString(GetUserDocumentsFolder());
    if (!SaveDialog1.Execute(this))
        return;
    const std::string chosen = SaveDialog1.FileName.toStdString();
    if (target.find(".zip") != std::string::npos) {
        if (const auto place = platform::OpenBeneath(folder.fd.Get(), name)) {
            ArchiveScope archive(MiniZip1, place->folder.Get(), place->leaf);
            MiniZip1.UnzipAll(FolderOf(chosen)); // the members land there; the chosen name is unused
        }
        return;
    }
    CopyOut(folder.fd.Get(), name, chosen); // the outcome of the copy is not reported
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
    ui->fertigbtn->setText(QStringLiteral("Beenden"));
}

} // namespace vx
