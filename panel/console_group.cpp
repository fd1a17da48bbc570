// The "I2C Control" group: a raw register console.
#include "panel/console_group.h"

#include "panel/dialog.h"

namespace brelin {

ConsoleGroup::ConsoleGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

void ConsoleGroup::Defaults() {}

}  // namespace brelin
