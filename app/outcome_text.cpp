/*
 * Builds the German lines for errno values, unzip reports and saves. UnpackProblemText puts a
 * SystemErrorText inside its folder and file lines, and its result is the kind of problem text
 * SaveLine takes. SaveLine picks one of three sentences depending on whether a problem and written
 * names exist.
 */
#include "app/outcome_text.h"

#include <cerrno>

namespace vx {

std::string SystemErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return "kein Platz mehr auf dem Datenträger";
#ifdef EDQUOT
    // This case exists only where the platform defines EDQUOT.
    case EDQUOT:
        return "das Speicherkontingent ist erschöpft";
#endif
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case EROFS:
        return "der Datenträger ist schreibgeschützt";
    case EEXIST:
        return "dort liegt schon etwas, das nicht ersetzt werden darf: eine Verknüpfung, ein "
               "Ordner, eine Sonderdatei oder die Datei eines anderen Benutzers";
    case ENOENT:
    case ENOTDIR:
        return "der Ordner ist nicht vorhanden";
    case ENAMETOOLONG:
        return "der Name ist zu lang";
    case EIO:
        return "Ein-/Ausgabefehler";
    default:
        // Any number not listed is shown as a number, for example 99 gives "Systemfehler 99".
        return "Systemfehler " + std::to_string(error);
    }
}

std::string UnpackProblemText(const UnzipReport& report) {
    using Problem = UnzipReport::Problem;
    const std::string member = "„" + report.problemMember + "“: ";
    switch (report.problem) {
    case Problem::None:
        // None without a walk through the archive reads like NoArchive; only a walked report gives
        // the empty text that means a complete unpack.
        return report.walked ? std::string() : "das Archiv kann nicht gelesen werden";
    case Problem::NoArchive:
        return "das Archiv kann nicht gelesen werden";
    case Problem::NameRefused:
        return member + "der Name ist nicht zulässig, er führt aus dem Zielordner hinaus";
    case Problem::FolderFailed:
        return member + "der Ordner kann nicht angelegt werden (" + SystemErrorText(report.error) +
               ")";
    case Problem::FileFailed:
        return member + "die Datei kann nicht geschrieben werden (" +
               SystemErrorText(report.error) + ")";
    case Problem::ExistingKept:
        return member + "die vorhandene Datei wird nicht ersetzt";
    case Problem::MemberDamaged:
        return member + "die Datei im Archiv ist beschädigt";
    }
    // Reached only for a value outside the listed problems.
    return std::string();
}

std::string SaveLine(const std::string& folder, const std::vector<std::string>& names,
                     const std::string& problem) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i ? ", " : "") + names[i];
    if (problem.empty())
        return "Gespeichert in " + folder + ": " + list;
    // With a problem, an empty name list means nothing was written; otherwise the save was partial
    // and both the names and the problem are shown.
    if (names.empty())
        return "Nicht gespeichert in " + folder + ": " + problem;
    return "Nur teilweise gespeichert in " + folder + " (" + list + "): " + problem;
}

} // namespace vx
