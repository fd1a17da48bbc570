// The "Sharpness", "Day/night" and "Analog output" groups.
#pragma once

class CMyBrelin_ControllerDlg;

namespace brelin {

// A field that owns only some bits of its register: the bits [shift, shift + width).
struct RegisterField {
  int field;
  int slot;
  int shift;
  int width;
};

class SharpnessDayNightGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit SharpnessDayNightGroup(CMyBrelin_ControllerDlg& dialog);

  // Shows the cached sharpness, day/night and brightness settings; writes nothing.
  void Display();

 private:
  void SharpnessSwitched();
  void DayNightChanged();
  // The write action of a register field: reads the register again so that the bits it does not
  // own are the camera's present ones, then writes its own bits over them.
  void UpdateRegisterField(const RegisterField& row, unsigned value);
  void ShowLevelControls(bool shown);
  void ShowAutomaticControls(bool shown);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
