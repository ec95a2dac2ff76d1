#include "app/application.h"
#include "app/qt_translations.h"
#include "app/wizupdate.h"
#include "transfer/updownload_form.h"

int main(int argc, char** argv) {
    vx::TApplication app(argc, argv);
    vx::InstallQtGermanTranslation(app); // without the file Qt's dialogs stay as they are
    const QStringList args = QCoreApplication::arguments();
    // The wizard first, then the transfer window (which resets the proxy to its defaults),
    // then the wizard is shown and loads the host settings.
    vx::TWizUpdate wizard(QCoreApplication::applicationDirPath(), args.value(1));
    vx::TUpDownLoadForm transfer;
    wizard.SetTransferForm(&transfer);
    wizard.show();
    return app.exec();
}
