// The "Gain control" group: AGC fixed, and which of the fixed gain and the two limits apply.
#pragma once

namespace brelin {

class DataExchange;

class GainGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit GainGroup(DataExchange& panel);

  // Shows the cached AGC mode with the states that go with it; writes nothing.
  void Display();

 private:
  // Enables what fixed gain (or automatic gain within limits) uses; hides the other sliders.
  void ShowMode(bool fixed);

  DataExchange& panel_;
};

}  // namespace brelin
