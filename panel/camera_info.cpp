// Version and camera type texts from the identity and version registers.
#include "panel/camera_info.h"

namespace brelin {

QString VersionText(std::uint8_t version) {
  return QStringLiteral("V%1.%2").arg(version >> 4, 0, 16).arg(version & 0x0F, 0, 16);
}

QString CameraTypeText(std::uint8_t ident) {
  QString text;
  text += (ident & 0x40) != 0 ? u"QF" : u"QE";
  text += (ident & 0x04) != 0 ? u"W" : u"M";
  text += (ident & 0x08) != 0 ? u"P" : u"T";
  switch ((ident >> 4) & 0x03) {
    case 0x01:
      text += u"G";
      break;
    case 0x02:
      text += u"H";
      break;
    default:
      text += u"J";
      break;
  }
  text += u"J";
  // Bit 1 wins over bit 7.
  if ((ident & 0x02) != 0) {
    text += u"NUM";
  } else if ((ident & 0x80) != 0) {
    text += u"LQ";
  }
  return text;
}

}  // namespace brelin
