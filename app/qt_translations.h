#pragma once
// Qt's own dialogs (the save dialog, its overwrite question, standard buttons) speak German
// whatever the locale, through Qt's translations ("qtbase_de" in Qt's translations folder).
class QCoreApplication;

namespace vx {

// Installs Qt's German translation on `app`; false, and nothing else changes, when the
// translation file is missing or unreadable.
bool InstallQtGermanTranslation(QCoreApplication& app);

} // namespace vx
