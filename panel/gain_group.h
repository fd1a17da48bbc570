// The "Gain control" group: AGC fixed, the fixed gain and the two gain limits.
#pragma once

namespace brelin {

class DataExchange;

class GainGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit GainGroup(DataExchange& panel);

  // Shows the cached AGC mode, fixed gain and limits; writes nothing.
  void Display();

 private:
  // Enables what fixed gain (or automatic gain within limits) uses; hides the other sliders.
  void ShowMode(bool fixed);

  DataExchange& panel_;
};

}  // namespace brelin
