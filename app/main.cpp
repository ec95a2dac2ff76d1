#include "app/application.h"
#include "app/caller.h"
#include "app/qt_translations.h"
#include "app/wizupdate.h"
#include "transfer/updownload_form.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    vx::TApplication app(argc, argv);
    vx::InstallQtGermanTranslation(app); // without the file Qt's dialogs stay as they are
    // The wizard first, then the transfer window (which resets the proxy to its defaults),
    // then the wizard is shown and loads the host settings.
#ifdef _WIN32
    // The caller writes its argument by the plain rule (caller.h), not the usual splitting.
    const QString first = QString::fromStdString(
        vx::FirstArgumentPlain(QString::fromWCharArray(::GetCommandLineW()).toStdString()));
#else
    const QString first = QCoreApplication::arguments().value(1);
#endif
    vx::TWizUpdate wizard(QCoreApplication::applicationDirPath(), first);
    vx::TUpDownLoadForm transfer;
    wizard.SetTransferForm(&transfer);
    wizard.show();
    return app.exec();
}
