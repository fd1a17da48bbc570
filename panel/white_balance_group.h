// The "White Balance control" group: mode, gains, push-to-white, AWB weight and window.
#pragma once

#include "camera/settings.h"

namespace brelin {

class DataExchange;

class WhiteBalanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit WhiteBalanceGroup(DataExchange& panel);

  // The mode selection with its enabled and shown states.
  void DisplayMode();
  // Reads the current mode's two gains again and shows them, then status, weight and window.
  void DisplayGains();

 private:
  void ModeChanged();
  void PushToWhite();
  void WriteGain(bool red, unsigned value);
  // A window slider's position goes into its two bits of the window register.
  void WindowReleased(int field, const camera::Setting& setting, int position);
  // The enabled and shown states that go with a mode code.
  void ShowControlsFor(unsigned code);
  // Reads both gains of `pair` from the camera into the sliders and the bound texts.
  void ShowGains(camera::GainPair pair);
  void ShowGain(int slot, int field);

  DataExchange& panel_;
};

}  // namespace brelin
