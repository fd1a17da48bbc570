// The input gate, the busy cursor and the responsive pause.
#include "panel/busy.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace brelin {

InputGate::InputGate(QWidget* guarded) : QObject(guarded), guarded_(guarded) {
  qApp->installEventFilter(this);
}

InputGate::~InputGate() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  while (depth_ > 0) Leave();
}

void InputGate::Enter() {
  if (depth_++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void InputGate::Leave() {
  if (depth_ == 0) return;
  if (--depth_ == 0) QApplication::restoreOverrideCursor();
}

bool InputGate::Guards(QObject* watched) const {
  if (guarded_ == nullptr || !watched->isWidgetType()) return false;
  // Walk parents across window boundaries: a combo's list is a popup window of its own.
  for (QWidget* widget = static_cast<QWidget*>(watched); widget != nullptr;
       widget = widget->parentWidget()) {
    if (widget == guarded_) return true;
  }
  return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  if (depth_ == 0) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
      if (!Guards(watched)) return false;
      if (event->type() == QEvent::Close) event->ignore();
      ++dropped_;
      return true;
    default:
      return false;
  }
}

PauseFunction MakeResponsivePause() {
  return [](int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Below a few milliseconds an event loop costs more than it gives, and would overshoot.
    constexpr int kLoopMargin = 3;
    if (milliseconds > kLoopMargin && QCoreApplication::instance() != nullptr) {
      QEventLoop loop;
      QTimer timer;
      timer.setTimerType(Qt::PreciseTimer);
      timer.setSingleShot(true);
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      timer.start(milliseconds - kLoopMargin);
      loop.exec();
    }
    while (Clock::now() < until) std::this_thread::sleep_until(until);
  };
}

}  // namespace brelin
