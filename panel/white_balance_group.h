// The "White Balance control" group: mode, gains, push-to-white, AWB weight and window.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class WhiteBalanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit WhiteBalanceGroup(CMyBrelin_ControllerDlg& dialog);

  // The mode selection with its enabled and shown states.
  void DisplayMode();
  // Reads the current mode's two gains again and shows them, then status, weight and window.
  void DisplayGains();

 private:
  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
