// The dialog's sliders: only a thumb dragged with the primary button and released acts.
#include "panel/thumb_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace brelin {

ThumbSlider::ThumbSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
  connect(this, &QSlider::sliderReleased, this, [this] {
    const bool dragged = primary_drag_;
    primary_drag_ = false;
    if (dragged) Q_EMIT thumbReleased();
  });
}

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

}  // namespace brelin
