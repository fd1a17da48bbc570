// The "White Balance control" group: mode, gains, push-to-white, AWB weight and window.
#pragma once

#include <cstdint>

class CMyBrelin_ControllerDlg;

namespace brelin {

// The red and the blue gain slot that belong to one white-balance mode.
struct WbGainPair {
  int red;
  int blue;
};

class WhiteBalanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit WhiteBalanceGroup(CMyBrelin_ControllerDlg& dialog);

  // The mode selection with its enabled and shown states.
  void DisplayMode();
  // Reads the current mode's two gains again and shows them, then status, weight and window.
  void DisplayGains();

 private:
  void ModeChanged();
  void PushToWhite();
  void WriteGain(bool red, unsigned value);
  // A window slider's position goes into its two bits of the window register.
  void WindowReleased(int field, int shift, int position);
  // The enabled and shown states that go with a 3-bit mode code.
  void ShowControlsFor(std::uint8_t code);
  // Reads both gains of `pair` from the camera into the sliders and the bound texts.
  void ShowGains(WbGainPair pair);
  void ShowGain(int slot, int field);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
