// Dialog units: the layout's coordinates, scaled by the dialog font's average character size.
#pragma once

#include <QFont>
#include <QRect>

namespace brelin {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int dlu) const { return (dlu * base_x_ + 2) / 4; }
  int Y(int dlu) const { return (dlu * base_y_ + 4) / 8; }
  QRect Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
  }
  int base_x() const { return base_x_; }
  // The font of the controls' texts: a little smaller than the one the units come from, since the
  // layout's texts were fitted to a narrower dialog font than this desktop's.
  static QFont TextFont(const QFont& dialog_font);
  int base_y() const { return base_y_; }

 private:
  int base_x_;
  int base_y_;
};

}  // namespace brelin
