// The "Sharpness", "Day/night" and "Analog output" groups.
#include "panel/sharpness_day_night_group.h"

#include "panel/dialog.h"

namespace brelin {

SharpnessDayNightGroup::SharpnessDayNightGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

void SharpnessDayNightGroup::Display() {}

}  // namespace brelin
