// Blemish correction, SAVE, RESET and the bus-address search.
#pragma once

#include <cstdint>
#include <string>

#include "camera/texts.h"

namespace brelin {

class CameraLink;
class DataExchange;

// The result text of Start lives with the camera's other maintenance texts.
using camera::BlemishResultText;

class MaintenanceGroup {
 public:
  // Installs the group's rules in the dialog.
  explicit MaintenanceGroup(DataExchange& panel);

 private:
  void StartBlemishCorrection();
  void ClearAll();
  // Runs `command` (save or load the defaults) after the user has confirmed `question`;
  // true when the camera took it.
  bool ConfirmedCommand(const char* question, std::uint8_t (*command)(CameraLink& link));
  void SearchBusAddress();

  DataExchange& panel_;
};

}  // namespace brelin
