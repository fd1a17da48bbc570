// The main window's size and place on its screen, and the scroll area for screens too small for it.
#include "panel/screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace brelin {
namespace {

// Window managers tell their frame only after the window is mapped, and over the same place
// Qt's first guess puts the client area. Assume a title bar and thin borders until then: a little
// too much only shifts the first placement, which is redone with the true frame.
QMargins AssumedFrame(const QWidget& window) {
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QMargins(4, std::max(title, 24) + 4, 4, 4);
}

// How long after showing the window manager may still move or frame the window before the window
// is the user's to move anywhere.
constexpr int kSettleMilliseconds = 3000;
constexpr int kMaxCorrections = 4;

// Room a window leaves for the desktop's panels and docks on each side it spans (weston's panel and
// GNOME's top bar take 32 px, KDE's panel 44, a dock at the side up to 64).
constexpr int kDesktopRoom = 64;

bool CompositorPlacesWindows() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

ScrollBars ScrollBarsFor(const QSize& room, const QSize& content, int scroll_bar) {
  ScrollBars bars{.horizontal = content.width() > room.width(),
                  .vertical = content.height() > room.height()};
  // A scroll bar in one direction takes its width from the room in the other.
  if (bars.vertical && content.width() + scroll_bar > room.width()) bars.horizontal = true;
  if (bars.horizontal && content.height() + scroll_bar > room.height()) bars.vertical = true;
  return bars;
}

bool OpensMaximized(const QRect& screen, const QSize& frame_size) {
  return frame_size.width() + kDesktopRoom > screen.width() ||
         frame_size.height() + kDesktopRoom > screen.height();
}

Placement PlaceWindow(const QRect& available, const QMargins& frame, const QSize& content,
                      int scroll_bar) {
  const QSize room(available.width() - frame.left() - frame.right(),
                   available.height() - frame.top() - frame.bottom());
  const ScrollBars bars = ScrollBarsFor(room, content, scroll_bar);
  Placement placement;
  placement.scroll_horizontal = bars.horizontal;
  placement.scroll_vertical = bars.vertical;
  placement.client_size = QSize(
      std::max(1, std::min(content.width() + (bars.vertical ? scroll_bar : 0), room.width())),
      std::max(1, std::min(content.height() + (bars.horizontal ? scroll_bar : 0), room.height())));
  const QSize outer = placement.client_size.grownBy(frame);
  placement.frame_position =
      QPoint(available.x() + std::max(0, (available.width() - outer.width()) / 2),
             available.y() + std::max(0, (available.height() - outer.height()) / 2));
  return placement;
}

ScreenFit::ScreenFit(QWidget& window, QWidget& content)
    : QObject(&window),
      window_(window),
      content_(content),
      area_(new QScrollArea(&window)),
      compositor_places_(CompositorPlacesWindows()),
      known_frame_(AssumedFrame(window)) {
  area_->setObjectName(QStringLiteral("scroll"));
  area_->setFrameShape(QFrame::NoFrame);
  // Only the controls take the focus; the area follows it.
  area_->setFocusPolicy(Qt::NoFocus);
  area_->setWidgetResizable(false);
  area_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  area_->viewport()->setBackgroundRole(QPalette::Window);
  area_->setWidget(&content);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(area_);
  window.installEventFilter(this);
  // Tab already brings a control into view; a click, a mnemonic or a rule's setFocus() do not.
  // Only a move of the focus inside the window does: the focus the window gets when it opens or is
  // activated again leaves the view where it was, at the top left corner for a new window.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
    if (now == nullptr || !content_.isAncestorOf(now)) return;
    if (before == nullptr || !window_.isAncestorOf(before)) return;
    // The whole control, not only a field's cursor as ensureWidgetVisible() would.
    const QRect rect(now->mapTo(&content_, QPoint(0, 0)), now->size());
    area_->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 4,
                         rect.height() / 2 + 4);
  });
}

QMargins ScreenFit::Frame() const {
  const QWindow* handle = window_.windowHandle();
  if (handle == nullptr || !handle->isExposed()) return known_frame_;
  const QRect frame = window_.frameGeometry();
  const QRect client = window_.geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                  frame.right() - client.right(), frame.bottom() - client.bottom());
}

int ScreenFit::BarWidth() const {
  return window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                      area_->verticalScrollBar());
}

void ScreenFit::Place() {
  const QScreen* screen = window_.screen();
  if (screen == nullptr) return;
  if (compositor_places_) {
    AskCompositor(*screen);
    return;
  }
  placed_with_ = Frame();
  const Placement placement =
      PlaceWindow(screen->availableGeometry(), placed_with_, content_.size(), BarWidth());
  window_.setFixedSize(placement.client_size);
  FollowSize();
  // The frame's place: before the window exists move() takes it as such, and later it adds the
  // frame Qt knows. Placing the client area instead would let the window manager put the title bar
  // above it, off the top of a screen that the frame fits. WA_Moved also keeps QDialog from
  // centring the window again by its client area alone.
  window_.move(placement.frame_position);
}

void ScreenFit::AskCompositor(const QScreen& screen) {
  // Shown again, the window keeps the size and state it had.
  if (shown_.isValid()) return;
  const QSize content = content_.size();
  // No bounds on the size: a maximized, tiled or full-screen window must take exactly the size the
  // compositor gives it (weston closes the connection of one that does not), and Qt would hold the
  // window to its bounds. Larger than the dialog, it shows the dialog at its top left corner.
  window_.setMinimumSize(0, 0);
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window_.resize(content);
  // The compositor places the window. Marked as placed, the dialog does not centre it itself,
  // which at a fractional scale would hand the compositor a size rounded off the one it gave.
  window_.setAttribute(Qt::WA_Moved);
  // The screen's free area is the compositor's to know; it tells a maximized window its size.
  if (OpensMaximized(screen.availableGeometry(), content.grownBy(Frame()))) {
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
  }
  FollowSize();
}

void ScreenFit::Restored() {
  // The free area, learnt while the window was maximized; a dialog that fits it keeps its size.
  const QMargins frame = Frame();
  const QSize content = content_.size();
  if (free_area_.isEmpty() ||
      (content.width() + frame.left() + frame.right() <= free_area_.width() &&
       content.height() + frame.top() + frame.bottom() <= free_area_.height())) {
    return;
  }
  window_.resize(
      PlaceWindow(QRect(QPoint(0, 0), free_area_), frame, content, BarWidth()).client_size);
}

void ScreenFit::FollowSize() {
  const ScrollBars bars = ScrollBarsFor(window_.size(), content_.size(), BarWidth());
  // Decided here, not left to the area: where the contents just fit, an area asked to show its bars
  // as needed may keep a vertical bar without the horizontal one it then needs, and cut off a
  // strip.
  area_->setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAlwaysOff);
  area_->setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void ScreenFit::CheckPlacement() {
  // Where the compositor places the window, Qt knows neither the window's place nor the free area.
  if (compositor_places_) return;
  const QWindow* handle = window_.windowHandle();
  if (handle == nullptr || !handle->isExposed()) return;
  known_frame_ = Frame();
  if (!shown_.isValid() || shown_.elapsed() > kSettleMilliseconds) return;
  if (corrections_ >= kMaxCorrections) return;
  const QScreen* screen = window_.screen();
  if (screen == nullptr) return;
  const bool outside = !screen->availableGeometry().contains(window_.frameGeometry().topLeft());
  if (known_frame_ == placed_with_ && !outside) return;
  ++corrections_;
  Place();
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.windowHandle()) {
    // The window manager has framed the window by the time it is exposed.
    if (event->type() == QEvent::Expose) {
      QTimer::singleShot(0, this, &ScreenFit::CheckPlacement);
    }
    return false;
  }
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::Polish:
      // Before the native window is made: the one time move() places the frame by itself.
      Place();
      break;
    case QEvent::Show:
      if (!event->spontaneous()) {
        if (QWindow* handle = window_.windowHandle()) {
          handle->removeEventFilter(this);
          handle->installEventFilter(this);
        }
        corrections_ = 0;
        // A window shown again (the same dialog run twice) is placed by the frame seen last.
        if (shown_.isValid()) Place();
        shown_.start();
        QTimer::singleShot(0, this, &ScreenFit::CheckPlacement);
      }
      break;
    case QEvent::WindowStateChange:
      // Back from maximized, Qt gives the window the size it had before, which on a small screen
      // runs off it: the window takes the free area instead, as it does on X11. Posted: Qt sizes
      // the window after telling its new state.
      if (compositor_places_ && window_.windowState() == Qt::WindowNoState &&
          (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMaximized)) {
        QTimer::singleShot(0, this, &ScreenFit::Restored);
      }
      break;
    case QEvent::Resize:
      if (window_.isMaximized()) free_area_ = window_.frameGeometry().size();
      // Before the window's layout gives the area its new size.
      FollowSize();
      QTimer::singleShot(0, this, &ScreenFit::CheckPlacement);
      break;
    case QEvent::Move:
      // Posted: the window manager's move arrives before Qt has asked it for the frame.
      QTimer::singleShot(0, this, &ScreenFit::CheckPlacement);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace brelin
