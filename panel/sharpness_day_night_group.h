// The "Sharpness", "Day/night" and "Analog output" groups.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

class SharpnessDayNightGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit SharpnessDayNightGroup(CMyBrelin_ControllerDlg& dialog);

  // Shows the cached sharpness, day/night and brightness settings; writes nothing.
  void Display();

 private:
  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
