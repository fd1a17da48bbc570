// Blemish correction, SAVE, RESET and the bus-address search.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class MaintenanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit MaintenanceGroup(CMyBrelin_ControllerDlg& dialog);


 private:
  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
