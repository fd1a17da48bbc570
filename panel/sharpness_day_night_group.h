// The "Sharpness", "Day/night" and "Analog output" groups.
#pragma once

#include "camera/settings.h"

namespace brelin {

class DataExchange;

class SharpnessDayNightGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit SharpnessDayNightGroup(DataExchange& panel);

  // Shows the cached sharpness, day/night and brightness settings; writes nothing.
  void Display();

 private:
  void SharpnessSwitched();
  void DayNightChanged();
  // The write action of a register field: reads the register again so that the bits it does not
  // own are the camera's present ones, then writes its own bits over them.
  void UpdateRegisterField(const camera::Setting& setting, unsigned value);
  void ShowLevelControls(bool shown);
  void ShowAutomaticControls(bool shown);

  DataExchange& panel_;
};

}  // namespace brelin
