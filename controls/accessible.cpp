/*
 * Gives screen readers access to two controls that paint their own contents. Qt asks
 * ControlsAccessibleFactory for an interface by class name: a TTextfolie gets TextSheetAccessible,
 * which serves the text from the sheet's PlainText, and a TMsgSymbol gets a plain graphic widget
 * interface. InstallControlsAccessibility registers the factory once per process.
 */
#include "controls/accessible.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "controls/msg_symbol.h"
#include "controls/text_sheet.h"

namespace vx {
namespace {

// Read-only text: no caret, no selection, no positions on screen (the sheet lays out pieces of
// running text, and a reader only needs the words).
class TextSheetAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TextSheetAccessible(TTextfolie* sheet) : QAccessibleWidget(sheet, QAccessible::StaticText) {}

    // Only the text interface is answered here, as this object; every other interface type is left
    // to QAccessibleWidget.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // An accessible name set on the widget wins, so a reader is not given the whole page when the
    // control was named; otherwise the name is the entire plain text.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = widget()->accessibleName();
            return own.isEmpty() ? Plain() : own;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Out-of-range offsets are clamped rather than rejected, and a negative end means "to the
    // end". With "Hallo" (5 characters): (3, 10) gives end 5 and "lo"; (7, 2) gives start 5, end 5
    // and an empty string.
    QString text(int start, int end) const override {
        const QString all = Plain();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Plain().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports an empty run at the offset with no attributes, since the sheet exposes no styling.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    QString Plain() const { return static_cast<const TTextfolie*>(widget())->PlainText(); }
};

} // namespace

QAccessibleInterface* ControlsAccessibleFactory(const QString& className, QObject* object) {
    // Qt passes the namespace-qualified class name from the meta-object. The isWidgetType check
    // guards the static_cast, because the factory is asked about every accessible object.
    if (className == QLatin1String("vx::TTextfolie") && object && object->isWidgetType())
        return new TextSheetAccessible(static_cast<TTextfolie*>(object));
    if (className == QLatin1String("vx::TMsgSymbol") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

void InstallControlsAccessibility() {
    // A function-local static is initialised only once, thread-safe in C++11, so installFactory
    // runs on the first call alone.
    static const bool installed = [] {
        QAccessible::installFactory(&ControlsAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace vx
