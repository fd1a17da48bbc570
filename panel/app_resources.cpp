// Loads the icon and logo from the program's compiled-in resources.
#include "panel/app_resources.h"

#include <QImageReader>

// The resources live in a static library: nothing would pull them into the program otherwise.
static void InitResources() { Q_INIT_RESOURCE(brelin); }

namespace {

// A picture of the resources, which are all PNG files: read as such, without asking Qt's image
// format plugins, which it would otherwise load one by one to ask whether they know the file.
QPixmap ReadPng(const QString& path) {
  InitResources();
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

namespace brelin {

QIcon ApplicationIcon() {
  // Made once: the application's icon, the window's and the About box's share the pictures.
  // Never destroyed, so that no picture outlives the application object in a static destructor.
  static const QIcon* const icon = [] {
    auto* made = new QIcon;
    for (int size : {16, 32, 48}) {
      made->addPixmap(ReadPng(QStringLiteral(":/brelin/icon-%1.png").arg(size)));
    }
    return made;
  }();
  return *icon;
}

QPixmap LogoPicture() { return ReadPng(QStringLiteral(":/brelin/logo.png")); }

}  // namespace brelin
