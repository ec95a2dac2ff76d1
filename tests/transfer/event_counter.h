#pragma once
// Counts events of one type on a widget, e.g. the repaints of a window while a call blocks.
#include <QEvent>
#include <QObject>

class EventCounter : public QObject {
  public:
    EventCounter(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_)
            ++count;
        return false;
    }

  private:
    QEvent::Type type_;
};
