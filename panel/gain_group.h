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
  // Sets the slider's range, then its position (stopping at the nearer end), and the field's
  // bound text.
  void ShowValue(int slider, int minimum, int maximum, int field, unsigned value, int digits);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
