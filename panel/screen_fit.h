// Fits the main window to the screen it opens on: its frame inside the free area, and a scroll
// area when the dialog is larger than the screen.
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QScreen;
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

// The scroll bars a client area of size `room` needs to show all of `content`, where a bar takes
// `scroll_bar` from the room in the other direction.
struct ScrollBars {
  bool horizontal = false;
  bool vertical = false;
  bool operator==(const ScrollBars&) const = default;
};
ScrollBars ScrollBarsFor(const QSize& room, const QSize& content, int scroll_bar);

// Where the compositor places windows and keeps its free area to itself (Wayland), whether a window
// whose frame is `frame_size` is to open maximized on a screen of `screen`: it is when it would not
// leave the desktop's panels and docks room beside it. A maximized window is given the free area's
// size, and then scrolls in it.
bool OpensMaximized(const QRect& screen, const QSize& frame_size);

// available: the screen's free area; frame: what the window manager draws around the client area;
// content: the dialog's own size; scroll_bar: the width of a scroll bar. The frame is centred where
// it fits and starts at the free area's top left corner where it does not.
Placement PlaceWindow(const QRect& available, const QMargins& frame, const QSize& content,
                      int scroll_bar);

// Puts `content` (the dialog's controls, at the layout's fixed size) into a frameless scroll area
// that fills `window`, and sizes and places the window each time it is shown. The window manager
// tells the frame it draws only once the window is on the screen; until then a frame is assumed,
// and the window is placed again as soon as the real one is known. Where the compositor places the
// window and decides its size (Wayland), the window opens at the dialog's size or maximized, and
// its scroll bars follow whatever size it is given.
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
  int BarWidth() const;
  void CheckPlacement();
  // The size and state the window asks the compositor for, where the compositor places it.
  void AskCompositor(const QScreen& screen);
  // Shows the scroll bars that the window's present size needs.
  void FollowSize();
  // Sizes a window back from maximized for the free area, where the compositor places it.
  void Restored();

  QWidget& window_;
  QWidget& content_;
  QScrollArea* area_;
  // Whether the compositor places the window and keeps the screen's free area to itself.
  const bool compositor_places_;
  // The frame of the window when last seen on the screen, or an assumed one.
  QMargins known_frame_;
  QMargins placed_with_;
  // The frame's size the last time the window was maximized: the screen's free area.
  QSize free_area_;
  QElapsedTimer shown_;
  int corrections_ = 0;
};

}  // namespace brelin
