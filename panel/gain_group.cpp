// The "Gain control" group: AGC fixed, the fixed gain and the two gain limits.
#include "panel/gain_group.h"

#include "panel/dialog.h"

namespace brelin {

GainGroup::GainGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

void GainGroup::Display() {}

}  // namespace brelin
