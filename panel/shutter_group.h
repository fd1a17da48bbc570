// Shutter selection and limits, the exposure targets, backlight compensation and mirror.
#pragma once

namespace brelin {

class DataExchange;

class ShutterGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit ShutterGroup(DataExchange& panel);

  // The shutter selection, shown before the white-balance mode.
  void DisplaySelection();
  // Mirror, shutter limits, exposure targets and BLC mode, shown after the white-balance mode.
  void DisplayLimits();

 private:
  // Shutter list index, or -1 for a camera code without an item.
  void ShowShutterChoice(int index);
  // BLC mode, also one without an item.
  void ShowBlcChoice(int mode);

  DataExchange& panel_;
};

}  // namespace brelin
