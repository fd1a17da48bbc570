// The "White Balance control" group: what each mode shows, its gains, push-to-white, the window.
#pragma once

#include "camera/settings.h"

namespace brelin {

class DataExchange;

class WhiteBalanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit WhiteBalanceGroup(DataExchange& panel);

  // The enabled and shown states of the cached mode.
  void DisplayMode();
  // Reads the current mode's two gains again and shows them, then the status and the window.
  void DisplayGains();

 private:
  // After the mode's write: its states, and the gains of its pair read again.
  void ModeChosen(unsigned code);
  void PushToWhite();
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
