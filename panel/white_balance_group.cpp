// The "White Balance control" group: mode, gains, push-to-white, AWB weight and window.
#include "panel/white_balance_group.h"

#include "panel/dialog.h"

namespace brelin {

WhiteBalanceGroup::WhiteBalanceGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

void WhiteBalanceGroup::DisplayMode() {}

void WhiteBalanceGroup::DisplayGains() {}

}  // namespace brelin
