// Shutter selection and limits, the exposure targets, backlight compensation and mirror.
#include "panel/shutter_group.h"

#include "panel/dialog.h"

namespace brelin {

ShutterGroup::ShutterGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

void ShutterGroup::DisplaySelection() {}

void ShutterGroup::DisplayLimits() {}

}  // namespace brelin
