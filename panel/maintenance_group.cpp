// Blemish correction, SAVE, RESET and the bus-address search.
#include "panel/maintenance_group.h"

#include "panel/dialog.h"

namespace brelin {

MaintenanceGroup::MaintenanceGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {}

}  // namespace brelin
