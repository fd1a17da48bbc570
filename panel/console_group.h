// The "I2C Control" group: a raw register console.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class ConsoleGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit ConsoleGroup(CMyBrelin_ControllerDlg& dialog);

  // Device byte 31, register 04, data xx, Read checked: set at every refresh.
  void Defaults();

 private:
  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
