// Loads the icon and logo from the program's compiled-in resources.
#include "panel/app_resources.h"

// The resources live in a static library: nothing would pull them into the program otherwise.
static void InitResources() { Q_INIT_RESOURCE(brelin); }

namespace brelin {

QIcon ApplicationIcon() {
  InitResources();
  QIcon icon;
  for (int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/brelin/icon-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

QPixmap LogoPicture() {
  InitResources();
  return QPixmap(QStringLiteral(":/brelin/logo.png"));
}

}  // namespace brelin
