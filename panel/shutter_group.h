// Shutter selection and limits, the exposure targets, backlight compensation and mirror.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class ShutterGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit ShutterGroup(CMyBrelin_ControllerDlg& dialog);

  // The shutter selection, shown before the white-balance mode.
  void DisplaySelection();
  // Mirror, shutter limits, exposure targets and BLC mode, shown after the white-balance mode.
  void DisplayLimits();

 private:
  // Shutter list index, or -1 for a camera code without an item.
  void ShowShutterChoice(int index);
  // BLC mode, also one without an item.
  void ShowBlcChoice(int mode);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
