// Saving the downloaded update where the user chooses: a zip update is unpacked into the chosen
// folder, anything else is copied under the chosen name. Every file is written new and renamed
// into place, so nothing under the chosen names is ever written through; the outcome, good or
// bad, stands on the page, and a save that wrote nothing or only part also says so in a box.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/archive_scope.h"
#include "app/download_folder.h"
#include "app/outcome_text.h"
#include "app/wizupdate.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/beneath.h"
#include "settings/paths.h"
#include "transfer/download_file.h"
#include "transfer/fileutil.h"
#include "zip/target_file.h"

namespace vx {
namespace {

// The chosen folder as the user reads it, without a trailing separator.
std::string ShownFolder(const std::string& folder) {
    if (folder.size() > 1 && platform::EndsWithPathSep(folder))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// Copies the downloaded file under the chosen path; 0 or the errno of the failing step.
int CopyOut(int folder, const std::string& name, const std::string& chosen) {
    const platform::UniqueFd in = platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK);
    struct stat from {};
    if (!in || ::fstat(in.Get(), &from) != 0 || !S_ISREG(from.st_mode))
        return ENOENT;
    const std::string into = FolderOf(chosen);
    const platform::UniqueFd dir(
        ::openat(AT_FDCWD, into.empty() ? "." : into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return errno;
    zip::TargetFile out;
    if (!out.Create(dir.Get(), chosen.substr(into.size())))
        return out.Error();
    if (CopyContent(in.Get(), out.Fd()) != from.st_size) {
        const int error = errno != 0 ? errno : EIO;
        out.Discard();
        return error;
    }
    return out.Commit(std::nullopt) ? 0 : out.Error();
}

} // namespace

void TWizUpdate::SaveDownloadedUpdate(const DownloadFolder& folder, const std::string& name) {
    const std::string target = folder.path + name;
    SaveDialog1.Title = QStringLiteral("Heruntergeladenes Update speichern");
    SaveDialog1.FileName =
        QString::fromStdString(ReplaceFileExt(target.substr(FolderOf(target).size()), "exe"));
    SaveDialog1.InitialDir = QString::fromStdString(GetUserDocumentsFolder());
    if (!SaveDialog1.Execute(this)) {
        ReportOnPage(QStringLiteral("Das Update wurde nicht gespeichert: Speichern abgebrochen."));
        return;
    }
    const std::string chosen = SaveDialog1.FileName.toStdString();
    const std::string into = FolderOf(chosen);
    std::vector<std::string> saved;
    std::string problem;
    if (target.find(".zip") != std::string::npos) {
        // The members land in the chosen folder; the chosen name itself is not used.
        UnzipReport report;
        if (const auto place = platform::OpenBeneath(folder.fd.Get(), name)) {
            ArchiveScope archive(MiniZip1, place->folder.Get(), place->leaf);
            MiniZip1.UnzipAll(into);
            report = MiniZip1.LastReport();
        }
        saved = report.written;
        problem = UnpackProblemText(report);
        if (problem.empty() && saved.empty())
            problem = "das Archiv enthält keine Dateien";
    } else {
        const std::string leaf = chosen.substr(into.size());
        if (const int error = CopyOut(folder.fd.Get(), name, chosen))
            problem = "„" + leaf + "“: die Datei kann nicht geschrieben werden (" +
                      SystemErrorText(error) + ")";
        else
            saved.push_back(leaf);
    }
    ReportOnPage(QString::fromStdString(SaveLine(ShownFolder(into), saved, problem)));
    if (!problem.empty())
        UDMessageDlg(
            QString::fromStdString(
                (saved.empty() ? std::string("Das Update wurde nicht gespeichert.")
                               : std::string("Das Update wurde nur teilweise gespeichert.")) +
                "\r\n\r\n" + problem),
            1, mbOK, this);
}

} // namespace vx
