// Version and camera type texts from the identity and version registers.
#include "panel/camera_info.h"

#include "camera/settings.h"

namespace brelin {

QString VersionText(std::uint8_t version) {
  return QString::fromStdString(camera::VersionText(version));
}

QString CameraTypeText(std::uint8_t ident) {
  return QString::fromStdString(camera::CameraTypeText(ident));
}

}  // namespace brelin
