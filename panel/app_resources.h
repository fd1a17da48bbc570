// The application icon and the logo picture, compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace brelin {

QIcon ApplicationIcon();  // 16, 32 and 48 pixels
QPixmap LogoPicture();    // 166 x 49 pixels

}  // namespace brelin
