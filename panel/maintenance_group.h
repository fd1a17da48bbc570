// Blemish correction, SAVE, RESET and the bus-address search.
#pragma once

#include <cstdint>
#include <string>

class CMyBrelin_ControllerDlg;

namespace brelin {

// "OK:%x" or "FAIL:%x" for the byte the camera leaves in its blemish register after a Start.
std::string BlemishResultText(std::uint8_t result);

class MaintenanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit MaintenanceGroup(CMyBrelin_ControllerDlg& dialog);

 private:
  void StartBlemishCorrection();
  void ClearAll();
  // Writes `command` to the system command register after the user has confirmed `question`;
  // true when the camera took it.
  bool ConfirmedCommand(const char* question, std::uint8_t command);
  void SearchBusAddress();
  // True when a camera answers the probe at the 8-bit write address `address`.
  bool Probe(std::uint8_t address);

  CMyBrelin_ControllerDlg& dialog_;
};

}  // namespace brelin
