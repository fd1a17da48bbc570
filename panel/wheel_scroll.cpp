// The mouse wheel over a control of a window that scrolls.
#include "panel/wheel_scroll.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace brelin {
namespace {

bool Scrolls(const QScrollBar* bar) { return bar->isVisible() && bar->maximum() > bar->minimum(); }

}  // namespace

bool PassWheelToWindow(QWidget& control, QWheelEvent* event) {
  if (control.hasFocus()) return false;
  for (QWidget* widget = control.parentWidget(); widget != nullptr;
       widget = widget->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    if (area == nullptr) continue;
    // The bars show exactly where the window scrolls (the window decides it from the screen).
    if (!Scrolls(area->verticalScrollBar()) && !Scrolls(area->horizontalScrollBar())) return false;
    // Handed straight to the area: the toolkit hands a wheel event on to the parents only as it
    // sees fit (not one sent from within the program).
    QCoreApplication::sendEvent(area->viewport(), event);
    event->accept();
    return true;
  }
  return false;
}

}  // namespace brelin
