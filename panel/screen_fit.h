// Fits the main window to the screen it opens on: its frame inside the free area, and a scroll
// area when the dialog is larger than the screen.
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace brelin {

// Where a window goes: its frame's place and the size of its client area, and the directions in
// which the contents have to scroll in it.
struct Placement {
  QPoint frame_position;
  QSize client_size;
  bool scroll_horizontal = false;
  bool scroll_vertical = false;
  bool operator==(const Placement&) const = default;
};

// available: the screen's free area; frame: what the window manager draws around the client area;
// content: the dialog's own size; scroll_bar: the width of a scroll bar. The frame is centred where
// it fits and starts at the free area's top left corner where it does not.
Placement PlaceWindow(const QRect& available, const QMargins& frame, const QSize& content,
                      int scroll_bar);

// Puts `content` (the dialog's controls, at the layout's fixed size) into a frameless scroll area
// that fills `window`, and sizes and places the window each time it is shown. The window manager
// tells the frame it draws only once the window is on the screen; until then a frame is assumed,
// and the window is placed again as soon as the real one is known.
class ScreenFit : public QObject {
 public:
  ScreenFit(QWidget& window, QWidget& content);

  QScrollArea* area() const { return area_; }
  // Sizes the window for the screen it is on and places its frame; the window may be hidden.
  void Place();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window's frame as far as it is known.
  QMargins Frame() const;
  void CheckPlacement();

  QWidget& window_;
  QWidget& content_;
  QScrollArea* area_;
  // The frame of the window when last seen on the screen, or an assumed one.
  QMargins known_frame_;
  QMargins placed_with_;
  QElapsedTimer shown_;
  int corrections_ = 0;
};

}  // namespace brelin
