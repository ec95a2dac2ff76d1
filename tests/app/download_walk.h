#pragma once
// The walk of the download-step tests: the primary channel offers `name` with `body` (version
// 4.6.0.3 unless given, against a host program of 4.5.0.12), and the wizard goes Next, Next onto the download
// page, whose step then runs; `onInformationPage` runs in between.
#include <QTest>
#include <functional>
#include <QToolButton>

#include "server_fixture.h"
#include "tests/app/wizard_fixture.h"

inline vx::TWizUpdate& WalkToDownload(WizardFixture& fx, vx::test::TestUpdateServer& server,
                                      const QString& name, const QByteArray& body,
                                      const QString& offered = QStringLiteral("4.6.0.3"),
                                      const std::function<void()>& onInformationPage = {}) {
    server.Put("primary", ("files/" + name).toStdString(), body.toStdString());
    server.Put("primary", "update.txt",
               (name + ";" + QString::number(body.size()) + ";\r\n").toStdString());
    server.Put("primary", "info.txt", ("u:x;y;z;" + offered + "\r\nNeu\r\n").toStdString());
    fx.WriteHostProgram(QStringLiteral("4.5.0.12"));
    vx::TWizUpdate& w = fx.Open(QString());
    fx.Click("nextBtn");
    if (onInformationPage) // e.g. faults that only the download step is to meet
        onInformationPage();
    fx.Click("nextBtn");
    return w;
}
