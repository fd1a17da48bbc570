// Keeps the window painting while a camera operation blocks, and keeps the user's input out of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "link/pause.h"

namespace brelin {

// Keeps the user's input out of a running camera operation, and only out of that.
//
// A handler runs inside a BusyScope. The camera operation begins at the first adapter call or
// pause inside the outermost scope (OperationStep, called by the link) and lasts until that scope
// ends; a handler that never reaches the camera (one digit of two typed, a console field) is no
// operation and drops nothing. While an operation runs, the busy cursor shows and the user's input
// aimed at the guarded window, its controls and its popups (mouse, keys, shortcuts, wheel, touch,
// input method, drops, close) is dropped: input given while the pauses take events, and input
// still queued when the operation ends, which is taken and dropped then. So no handler starts
// inside a running one, nor late after it. Input that was already queued when the operation
// began was given before it: it is held and delivered, in order, once the operation is over.
// Other windows, such as the message boxes a running operation shows, keep their input.
class InputGate : public QObject {
  Q_OBJECT
 public:
  explicit InputGate(QWidget* guarded);
  ~InputGate() override;

  // Whether a camera operation runs (the busy cursor shows).
  bool busy() const { return operating_; }
  // How many input events were dropped since the gate was made.
  int dropped() const { return dropped_; }

  void Enter();
  void Leave();
  // Before each adapter call and each pause of the camera protocol.
  void OperationStep();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct HeldInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  bool Guards(QObject* watched) const;
  // Takes input that was queued before the operation began, for delivery after it.
  bool Hold(QObject* watched, QEvent* event);
  void DeliverHeld();

  QPointer<QWidget> guarded_;
  int depth_ = 0;
  bool operating_ = false;
  bool holding_ = false;
  int dropped_ = 0;
  std::vector<HeldInput> held_;
};

class BusyScope {
 public:
  explicit BusyScope(InputGate& gate) : gate_(gate) { gate_.Enter(); }
  ~BusyScope() { gate_.Leave(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  InputGate& gate_;
};

// The pause of a running panel: waits in an event loop, so the window repaints and answers the
// window manager, and finishes no earlier than asked. Short pauses simply sleep.
PauseFunction MakeResponsivePause();

}  // namespace brelin
