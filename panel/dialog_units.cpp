// Base units from the font's metrics, computed the way dialog templates expect them.
#include "panel/dialog_units.h"

#include <QFontMetrics>

namespace brelin {

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  base_x_ = (width / 26 + 1) / 2;
  base_y_ = metrics.height();
}

QFont DialogUnits::TextFont(const QFont& dialog_font) {
  QFont font = dialog_font;
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 0.88);
  } else {
    font.setPixelSize(font.pixelSize() * 88 / 100);
  }
  return font;
}

}  // namespace brelin
