// Blemish correction, SAVE, RESET and the bus-address search.
#include "panel/maintenance_group.h"

#include <QString>
#include <optional>

#include "camera/operations.h"
#include "camera/texts.h"
#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/data_exchange.h"

namespace brelin {
namespace {

constexpr const char* kNoCameraMessage = "No Camera detected";

}  // namespace

MaintenanceGroup::MaintenanceGroup(DataExchange& panel) : panel_(panel) {
  panel_.SetClickRule(kBlemishStartButton, [this] { StartBlemishCorrection(); });
  panel_.SetClickRule(kBlemishClearButton, [this] { ClearAll(); });
  panel_.SetClickRule(kSaveButton,
                      [this] { ConfirmedCommand(camera::kSaveQuestion, camera::SaveSettings); });
  panel_.SetClickRule(kResetButton, [this] {
    if (ConfirmedCommand(camera::kResetQuestion, camera::LoadDefaultSettings))
      panel_.RefreshFromCamera();
  });
  panel_.SetClickRule(kSearchAddressButton, [this] { SearchBusAddress(); });
}

void MaintenanceGroup::StartBlemishCorrection() {
  // The steps of camera::StartBlemishCorrection, with the pull between the start and the wait:
  // what the fields show then is what the push after the result shows again. Unlike the command
  // line, the dialog goes on after a failed start: that has been reported by the link, and the
  // camera may still have begun, so read.
  panel_.slots().WriteSlot(BlemishCommand, kBlemishStartCommand);
  // The push below must show every other field as it is now, typed texts included.
  panel_.Pull();
  panel_.link().Pause(kBlemishRunMs);
  std::uint8_t result = 0;
  if (panel_.slots().ReadSlot(BlemishCommand, result) != 0) return;
  panel_.SetBoundText(kBlemishResultField, QString::fromStdString(BlemishResultText(result)));
  panel_.Push();
}

void MaintenanceGroup::ClearAll() { camera::ClearBlemishes(panel_.slots()); }

bool MaintenanceGroup::ConfirmedCommand(const char* question,
                                        std::uint8_t (*command)(CameraLink& link)) {
  CameraLink& link = panel_.link();
  if (!link.Confirm(question)) return false;
  return command(link) == 0;
}

void MaintenanceGroup::SearchBusAddress() {
  if (const std::optional<std::uint8_t> address = camera::FindBusAddress(panel_.link())) {
    panel_.slots().SetBusAddress(*address);
    panel_.RefreshFromCamera();
    return;
  }
  panel_.slots().SetBusAddress(kDefaultBusAddress);
  panel_.SetTextDirect(kBusAddressField, QStringLiteral("XX"));
  // As after a failed refresh: a later push must not bring back an address nobody answered at.
  panel_.SetBoundText(kBusAddressField, QStringLiteral("XX"));
  panel_.link().ShowMessage(kNoCameraMessage);
}

}  // namespace brelin
