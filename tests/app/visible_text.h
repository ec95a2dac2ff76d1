#pragma once
// What a person can read in a window right now: the texts of labels, line edits and text boxes
// that are shown (with every parent) and at least partly inside each parent's area and the
// window's. A page that is never shown, or a line placed below the visible page, counts as
// unread.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

inline bool PartlyOnScreen(const QWidget* w, const QWidget* window) {
    QRect area(QPoint(0, 0), w->size());
    for (const QWidget* child = w; child != window; child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (parent == nullptr)
            return false;
        area.translate(child->pos());
        area &= parent->rect();
        if (area.isEmpty())
            return false;
    }
    return true;
}

inline QStringList VisibleTexts(const QWidget* window) {
    QStringList texts;
    if (!window->isVisible())
        return texts;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !PartlyOnScreen(w, window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
            texts << edit->text();
        else if (const auto* memo = qobject_cast<const QPlainTextEdit*>(w))
            texts << memo->toPlainText();
    }
    return texts;
}

// True when one visible text holds `part`.
inline bool ShowsText(const QWidget* window, const QString& part) {
    for (const QString& text : VisibleTexts(window))
        if (text.contains(part))
            return true;
    return false;
}
