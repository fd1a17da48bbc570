// The input gate, the busy cursor and the responsive pause.
#include "panel/busy.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>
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

// What the window system delivers comes to a window's QWindow first, which hands it on to the
// widget under the mouse or with the focus: the top-level widget of such a window.
QWidget* WidgetOfWindow(QObject* object) {
  if (!object->isWindowType()) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (static_cast<QObject*>(top->windowHandle()) == object) return top;
  }
  return nullptr;
}

// Runs what waits in the queues now. One pass of the event loop may only move the window
// system's events into Qt's own queue, and a nested pass skips events posted before the pass
// that is running: so the posted events first, then passes until nothing is left.
void RunWaitingEvents() {
  constexpr int kAtMostMs = 20;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents, kAtMostMs);
}

// The event to deliver in place of one held back.
std::unique_ptr<QEvent> Replica(const QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A new key event rather than a copy: a key that does not come straight from the window
    // system asks the shortcuts when it is delivered (its own shortcut query was answered above).
    auto replica = std::make_unique<QKeyEvent>(
        key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count(), key->device());
    replica->setTimestamp(key->timestamp());
    return replica;
  }
  // A copy keeps where the event came from: a click from the window system still gives focus.
  return std::unique_ptr<QEvent>(event->clone());
}

}  // namespace

InputGate::InputGate(QWidget* guarded) : QObject(guarded), guarded_(guarded) {
  qApp->installEventFilter(this);
}

InputGate::~InputGate() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
  if (operating_) QApplication::restoreOverrideCursor();
}

void InputGate::Enter() { ++depth_; }

void InputGate::OperationStep() {
  if (depth_ == 0 || operating_) return;
  operating_ = true;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // Input waiting now was given before the operation: take it out of the queue, so that neither
  // the operation's pauses nor its end drop it.
  holding_ = true;
  QPointer<InputGate> alive(this);
  RunWaitingEvents();
  if (alive == nullptr) return;
  holding_ = false;
}

void InputGate::Leave() {
  if (depth_ == 0) return;
  if (depth_ == 1 && operating_) {
    // Input that came while no pause was taking events (bus time, short pauses, a search over an
    // empty bus) still waits in the queue; run through it while still busy, so it is dropped here
    // and not handled as soon as the operation has ended.
    QPointer<InputGate> alive(this);
    RunWaitingEvents();
    if (alive == nullptr) return;
  }
  if (--depth_ > 0) return;
  if (operating_) {
    operating_ = false;
    QApplication::restoreOverrideCursor();
  }
  DeliverHeld();
}

void InputGate::DeliverHeld() {
  // Posted, so each reaches its window or control once this handler has returned, in order and
  // ahead of anything the window system brings later.
  std::vector<HeldInput> held;
  held.swap(held_);
  for (HeldInput& input : held) {
    if (input.receiver != nullptr)
      QCoreApplication::postEvent(input.receiver, input.event.release());
  }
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

bool InputGate::Hold(QObject* watched, QEvent* event) {
  // Taken where it first arrives, at the window, so that it is handed to whichever control has
  // the focus or lies under the mouse when it is delivered (a Tab before the keys moves them on).
  QWidget* window = WidgetOfWindow(watched);
  if (!Guards(window != nullptr ? window : watched)) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // As far as the shortcut map knows the focus widget takes the key; the key press that
      // follows is held, and asks the shortcuts again when it is delivered.
      event->accept();
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A drag waits for its answer at once and cannot be delivered later: refused.
      event->ignore();
      ++dropped_;
      return true;
    case QEvent::Close:
      event->ignore();
      break;
    default:
      break;
  }
  held_.push_back({watched, Replica(event)});
  return true;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  if (!operating_) return false;
  if (holding_) {
    // Mouse moves too, so that a drag given before the operation is delivered as a drag.
    if (!IsUserInput(event->type()) && event->type() != QEvent::MouseMove) return false;
    return Hold(watched, event);
  }
  if (!IsUserInput(event->type()) || !Guards(watched)) return false;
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
    // Also after a loop that returned early (an application quit ends every loop at once). Even
    // on time a sleep ends some tens of microseconds after its deadline (the timer's interrupt,
    // the scheduler), which a refresh's hundred pauses add up to milliseconds: the last moments
    // are waited out awake.
    constexpr auto kAwake = std::chrono::microseconds(100);
    while (Clock::now() < until - kAwake) std::this_thread::sleep_until(until - kAwake);
    while (Clock::now() < until) {
    }
  };
}

}  // namespace brelin
