// A slider that tells the moves the user makes to set a value (a dragged thumb released, a key, the
// wheel) from every other move.
#pragma once

#include <QSlider>
#include <QTimer>

namespace brelin {

// QSlider also grabs its thumb when a click beside it makes the thumb jump there (the middle
// button under most styles), and its release then looks like the end of a drag. Only a thumb
// pressed with the primary button on the thumb itself is a drag here; every other press moves at
// most the thumb.
//
// The keys (arrows, PageUp/PageDown, Home/End) and the wheel set a value as a drag does, and
// count as a release where they leave the thumb: each key press that moves it, and the wheel once
// it has stopped turning. Before any other input reaches the window, a wheel's move not yet
// told is told first, so that its write comes in the order the user made it and never inside the
// next control's operation.
class ThumbSlider : public QSlider {
  Q_OBJECT
 public:
  explicit ThumbSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
  ~ThumbSlider() override;

  // How long the wheel stands still before its move counts as a release.
  static constexpr int kWheelSettleMs = 300;

 Q_SIGNALS:
  // The user let go of a thumb dragged with the primary button, or a key or the wheel moved the
  // thumb; sliderPosition() is where.
  void thumbReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool OnThumb(const QPoint& point) const;
  // Tells a wheel's move now, if one waits.
  void SettleWheel();
  void CancelWheel();

  bool primary_drag_ = false;
  bool wheel_waiting_ = false;
  QTimer wheel_settle_;
};

}  // namespace brelin
