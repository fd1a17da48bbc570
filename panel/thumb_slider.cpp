// The dialog's sliders: a thumb dragged with the primary button and released acts, and so does a
// move by a key or the wheel; other moves do not.
#include "panel/thumb_slider.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "panel/wheel_scroll.h"

namespace brelin {

ThumbSlider::ThumbSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
  connect(this, &QSlider::sliderReleased, this, [this] {
    const bool dragged = primary_drag_;
    primary_drag_ = false;
    if (dragged) Q_EMIT thumbReleased();
  });
  wheel_settle_.setSingleShot(true);
  wheel_settle_.setInterval(kWheelSettleMs);
  connect(&wheel_settle_, &QTimer::timeout, this, &ThumbSlider::SettleWheel);
}

ThumbSlider::~ThumbSlider() { CancelWheel(); }

bool ThumbSlider::OnThumb(const QPoint& point) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The same test QSlider makes for a press, before the press can move the thumb.
  return style()->hitTestComplexControl(QStyle::CC_Slider, &option, point, this) ==
         QStyle::SC_SliderHandle;
}

void ThumbSlider::mousePressEvent(QMouseEvent* event) {
  // QSlider ignores a press while another button is down, and a drag under way goes on.
  const bool first_button = (event->buttons() ^ event->button()) == Qt::NoButton;
  const bool primary_on_thumb =
      event->button() == Qt::LeftButton && OnThumb(event->position().toPoint());
  QSlider::mousePressEvent(event);
  if (first_button) primary_drag_ = primary_on_thumb && isSliderDown();
}

void ThumbSlider::keyPressEvent(QKeyEvent* event) {
  const int before = sliderPosition();
  QSlider::keyPressEvent(event);
  if (isSliderDown() || sliderPosition() == before) return;
  // The key's release tells the wheel's move too: both end where the thumb now stands.
  CancelWheel();
  Q_EMIT thumbReleased();
}

void ThumbSlider::wheelEvent(QWheelEvent* event) {
  if (PassWheelToWindow(*this, event)) return;
  const int before = sliderPosition();
  QSlider::wheelEvent(event);
  if (isSliderDown() || (sliderPosition() == before && !wheel_waiting_)) return;
  if (!wheel_waiting_) {
    wheel_waiting_ = true;
    qApp->installEventFilter(this);
  }
  wheel_settle_.start();
}

void ThumbSlider::SettleWheel() {
  if (!wheel_waiting_) return;
  CancelWheel();
  Q_EMIT thumbReleased();
}

void ThumbSlider::CancelWheel() {
  if (!wheel_waiting_) return;
  wheel_waiting_ = false;
  wheel_settle_.stop();
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool ThumbSlider::eventFilter(QObject* watched, QEvent* event) {
  // Only while a wheel's move waits. Events reach a window first and then its widget: the widget's
  // turn tells which control the input is for.
  const bool to_widget = watched->isWidgetType();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::Close:
      SettleWheel();
      break;
    case QEvent::KeyPress:
    case QEvent::Wheel:
      // This slider's own keys and wheel go on with the move.
      if (to_widget && watched != this) SettleWheel();
      break;
    default:
      break;
  }
  return QSlider::eventFilter(watched, event);
}

}  // namespace brelin
