// Blemish correction, SAVE, RESET and the bus-address search.
#include "panel/maintenance_group.h"

#include <QString>
#include <cstdio>

#include "link/camera_link.h"
#include "link/register_map.h"
#include "panel/dialog.h"

namespace brelin {
namespace {

constexpr int kStartButton = 1029;
constexpr int kClearAllButton = 1033;
constexpr int kResultField = 1050;
constexpr int kSaveButton = 1047;
constexpr int kResetButton = 1035;
constexpr int kSearchButton = 1052;
constexpr int kAddressField = 1053;

// The system command register takes its commands directly; its cache slot is never involved.
constexpr std::uint8_t kSystemCommandRegister = 0xF0;
constexpr std::uint8_t kSaveSettings = 1;
constexpr std::uint8_t kLoadDefaults = 2;
constexpr std::uint8_t kBlemishStart = 1;
constexpr std::uint8_t kBlemishClearAll = 2;
// The camera's own bus-address register: what the search's probe asks for.
constexpr std::uint8_t kCameraAddressRegister = 0x31;
constexpr std::uint8_t kLastCandidate = 0xFC;

constexpr int kBlemishRunMs = 5000;
constexpr int kSystemCommandMs = 1500;
constexpr int kProbeRequestMs = 2;
constexpr int kProbeReceiveMs = 5;

constexpr const char* kSaveQuestion = "Are you sure to save the Current settings";
constexpr const char* kResetQuestion =
    "Are you sure to load the Default settings\n Next repower and do a Connect";
constexpr const char* kNoCameraMessage = "No Camera detected";

}  // namespace

std::string BlemishResultText(std::uint8_t result) {
  // The same 80-character buffer every fixed text of the panel is composed in.
  char text[80];
  std::snprintf(text, sizeof text, "%s:%x", (result & 0x0F) != 0 ? "FAIL" : "OK",
                static_cast<unsigned>(result >> 4));
  return text;
}

MaintenanceGroup::MaintenanceGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  dialog_.SetClickRule(kStartButton, [this] { StartBlemishCorrection(); });
  dialog_.SetClickRule(kClearAllButton, [this] { ClearAll(); });
  dialog_.SetClickRule(kSaveButton, [this] { ConfirmedCommand(kSaveQuestion, kSaveSettings); });
  dialog_.SetClickRule(kResetButton, [this] {
    if (ConfirmedCommand(kResetQuestion, kLoadDefaults)) dialog_.RefreshFromCamera();
  });
  dialog_.SetClickRule(kSearchButton, [this] { SearchBusAddress(); });
  // The field is read-only and only ever gets "XX" from the program, which its change rule
  // rejects; the action is kept so that an accepted text would still reach the camera.
  dialog_.SetWriteAction(kAddressField, [this](unsigned value) {
    dialog_.slots().WriteSlot(CameraAddress, static_cast<std::uint8_t>(value));
  });
}

void MaintenanceGroup::StartBlemishCorrection() {
  // A failed start has been reported by the link; the camera may still have begun, so read.
  dialog_.slots().WriteSlot(BlemishCommand, kBlemishStart);
  // The push below must show every other field as it is now, typed texts included.
  dialog_.Pull();
  dialog_.link().Pause(kBlemishRunMs);
  std::uint8_t result = 0;
  if (dialog_.slots().ReadSlot(BlemishCommand, result) != 0) return;
  dialog_.SetBoundText(kResultField, QString::fromStdString(BlemishResultText(result)));
  dialog_.Push();
}

void MaintenanceGroup::ClearAll() { dialog_.slots().WriteSlot(BlemishCommand, kBlemishClearAll); }

bool MaintenanceGroup::ConfirmedCommand(const char* question, std::uint8_t command) {
  CameraLink& link = dialog_.link();
  if (!link.Confirm(question)) return false;
  if (link.WriteCameraRegister(kTargetByte, kSystemCommandRegister, command) != 0) return false;
  link.Pause(kSystemCommandMs);
  return true;
}

bool MaintenanceGroup::Probe(std::uint8_t address) {
  CameraLink& link = dialog_.link();
  // Candidates that do not answer are the normal case here: no message for them.
  BusStatus record;
  record.report = 0;
  record.failed = 0;
  if (AdapterStatus status =
          link.RequestTransaction(record, address, 1, kTargetByte, kCameraAddressRegister);
      status != 0) {
    link.ReportBusError(record, status);
    return false;
  }
  link.Pause(kProbeRequestMs);
  record.failed = 0;
  std::uint8_t byte = 0;
  if (AdapterStatus status = link.ReceiveTransaction(record, address + 1u, byte); status != 0) {
    link.ReportBusError(record, status);
  }
  link.Pause(kProbeReceiveMs);
  return record.failed == 0;
}

void MaintenanceGroup::SearchBusAddress() {
  for (unsigned candidate = 0; candidate <= kLastCandidate; candidate += 2) {
    const auto address = static_cast<std::uint8_t>(candidate);
    if (Probe(address)) {
      dialog_.slots().SetBusAddress(address);
      dialog_.RefreshFromCamera();
      return;
    }
  }
  dialog_.slots().SetBusAddress(kDefaultBusAddress);
  dialog_.SetTextDirect(kAddressField, QStringLiteral("XX"));
  // As after a failed refresh: a later push must not bring back an address nobody answered at.
  dialog_.SetBoundText(kAddressField, QStringLiteral("XX"));
  dialog_.link().ShowMessage(kNoCameraMessage);
}

}  // namespace brelin
