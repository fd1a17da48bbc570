// The input gate, the busy cursor and the responsive pause.
#include "panel/busy.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

namespace brelin {
namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

InputGate::InputGate(QWidget* guarded) : QObject(guarded), guarded_(guarded) {
  qApp->installEventFilter(this);
}

InputGate::~InputGate() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  if (depth_ > 0) QApplication::restoreOverrideCursor();
}

void InputGate::Enter() {
  if (depth_++ == 0) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void InputGate::Leave() {
  if (depth_ == 0) return;
  if (depth_ == 1) {
    // Input that came while no pause was taking events (bus time, short pauses, a search over an
    // empty bus) still waits in the queue; run through it while still busy, so it is dropped here
    // and not handled as soon as the operation has ended.
    QPointer<InputGate> alive(this);
    QCoreApplication::processEvents();
    if (alive == nullptr) return;
  }
  if (--depth_ == 0) QApplication::restoreOverrideCursor();
}

bool InputGate::Guards(QObject* watched) const {
  if (guarded_ == nullptr) return false;
  // Object parents, not only widgets: a key sequence's QShortcut belongs to the dialog as well.
  for (QObject* object = watched; object != nullptr; object = object->parent()) {
    if (object == guarded_) return true;
    if (object->isWidgetType()) {
      const auto* widget = static_cast<const QWidget*>(object);
      // A combo's list and the system menu are popup windows of the dialog; a message box is a
      // window of its own, and the user must be able to answer it.
      if (widget->isWindow() && widget->windowType() != Qt::Popup) return false;
    }
  }
  return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  if (depth_ == 0 || !IsUserInput(event->type()) || !Guards(watched)) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Taken by the focus widget as far as the shortcut map knows, so no shortcut fires; the key
      // press that follows is dropped like any other.
      event->accept();
      break;
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
      event->ignore();
      break;
    default:
      break;
  }
  ++dropped_;
  return true;
}

PauseFunction MakeResponsivePause() {
  return [](int milliseconds) {
    // The kernel may end a sleep up to 50 us late by default, which hundreds of pauses in a refresh
    // add up; this thread asks for its wake-ups on time.
    prctl(PR_SET_TIMERSLACK, 1UL);
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    // The event loop's timer wakes only to the millisecond and may wake late, so it hands over a
    // little early to a plain sleep, which ends within microseconds of the deadline. Below that
    // margin an event loop costs more than it gives.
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
    // Also after a loop that returned early (an application quit ends every loop at once).
    while (Clock::now() < until) std::this_thread::sleep_until(until);
  };
}

}  // namespace brelin
