/*
 * Caps an error text's length, then shows it in a critical box or hands it to a test hook.
 * RunGuarded funnels any exception into this.
 */
#include "app/error_box.h"

#include <QMessageBox>
#include <exception>

namespace vx {
namespace {
std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void SetErrorBoxHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

void ShowErrorBox(const QString& whole) {
    QString text = whole;
    if (text.size() > kErrorBoxChars) {
        // If the last kept unit is a high surrogate, one fewer is kept, so no half pair stands
        // before the ellipsis.
        text.truncate(text[kErrorBoxChars - 1].isHighSurrogate() ? kErrorBoxChars - 1
                                                                 : kErrorBoxChars);
        text += QChar(0x2026);
    }
    if (Hook()) {
        Hook()(text);
        return;
    }
    QMessageBox::critical(nullptr, QStringLiteral("Vextupdate"), text);
}

void RunGuarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromStdString(e.what()));
    } catch (...) {
        // Exceptions not derived from std::exception have no text, so a fixed German one is shown.
        ShowErrorBox(QStringLiteral("Unbekannter Fehler"));
    }
}

} // namespace vx
