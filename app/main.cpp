#include <QDir>

#include "app/application.h"
#include "app/wizupdate.h"

int main(int argc, char** argv) {
    vx::TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    vx::TWizUpdate wizard(QCoreApplication::applicationDirPath(), args.value(1));
    wizard.show();
    return app.exec();
}
