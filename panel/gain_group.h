// The "Gain control" group: AGC fixed, the fixed gain and the two gain limits.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class GainGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit GainGroup(CMyBrelin_ControllerDlg& dialog);

  // Shows the cached AGC mode, fixed gain and limits; writes nothing.
  void Display();

 private:
  // Enables what fixed gain (or automatic gain within limits) uses; hides the other sliders.
  void ShowMode(bool fixed);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
