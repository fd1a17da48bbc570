// Shutter selection, backlight compensation and mirror: what each choice enables and shows.
#pragma once

namespace brelin {

class DataExchange;

class ShutterGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit ShutterGroup(DataExchange& panel);

  // The states of the cached shutter selection, shown before the white-balance mode.
  void DisplaySelection();
  // Mirror and the states of the cached BLC mode, shown after the white-balance mode.
  void DisplayLimits();

 private:
  // Shutter list index, or -1 for a camera code without an item.
  void ShowShutterChoice(int index);
  // BLC mode, also one without an item.
  void ShowBlcChoice(int mode);

  DataExchange& panel_;
};

}  // namespace brelin
