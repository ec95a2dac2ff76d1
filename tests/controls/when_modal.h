#pragma once
// Runs a test's action on the message dialog as soon as it is shown modally, after making it
// the active window (a window manager would; the offscreen platform may not have yet), so that
// keys sent to it arrive however busy the machine is.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "controls/ud_msg_dlg.h"

inline void WhenModal(std::function<void(vx::TUDMsgDlg*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dlg = qobject_cast<vx::TUDMsgDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (!dlg->isActiveWindow()) {
            dlg->activateWindow();
            if (!QTest::qWaitForWindowActive(dlg))
                qWarning("the dialog did not become active");
        }
        act(dlg);
    });
    timer->start();
}

// The control that has the keyboard within the dialog (its focus child, active or not yet).
inline QWidget* Keyboard(vx::TUDMsgDlg* d) { return d->focusWidget() ? d->focusWidget() : d; }
