// A slider that tells the release of a thumb dragged with the primary button from every other move.
#pragma once

#include <QSlider>

namespace brelin {

// QSlider also grabs its thumb when a click beside it makes the thumb jump there (the middle
// button under most styles), and its release then looks like the end of a drag. Only a thumb
// pressed with the primary button on the thumb itself is a drag here; every other press moves at
// most the thumb.
class ThumbSlider : public QSlider {
  Q_OBJECT
 public:
  explicit ThumbSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

 Q_SIGNALS:
  // The user let go of a thumb dragged with the primary button; sliderPosition() is where.
  void thumbReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool OnThumb(const QPoint& point) const;

  bool primary_drag_ = false;
};

}  // namespace brelin
