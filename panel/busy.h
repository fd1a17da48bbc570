// Keeps the window painting while a camera operation blocks, and keeps the user's input out of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "link/pause.h"

namespace brelin {

// While any BusyScope lives, the gate drops the user's input aimed at the guarded window, its
// controls and its popups (mouse, keys, shortcuts, wheel, touch, input method, drops, close), so
// no handler ever starts inside a running one, nor late after it: input that is still queued when
// the outermost scope ends is taken and dropped then. Other windows, such as the message boxes a
// running operation shows, keep their input. The busy cursor shows meanwhile.
class InputGate : public QObject {
  Q_OBJECT
 public:
  explicit InputGate(QWidget* guarded);
  ~InputGate() override;

  bool busy() const { return depth_ > 0; }
  // How many input events were dropped since the gate was made.
  int dropped() const { return dropped_; }

  void Enter();
  void Leave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Guards(QObject* watched) const;

  QPointer<QWidget> guarded_;
  int depth_ = 0;
  int dropped_ = 0;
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
