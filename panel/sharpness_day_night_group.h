// The "Sharpness", "Day/night" and "Analog output" groups: what each mode enables and shows.
#pragma once

namespace brelin {

class DataExchange;

class SharpnessDayNightGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit SharpnessDayNightGroup(DataExchange& panel);

  // The states of the cached sharpening and day/night mode; writes nothing.
  void Display();

 private:
  void SharpnessSwitched();
  void ShowLevelControls(bool shown);
  void ShowAutomaticControls(bool shown);

  DataExchange& panel_;
};

}  // namespace brelin
