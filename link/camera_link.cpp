// Register transactions with the camera: the request, the data byte, their pauses and messages.
#include "link/camera_link.h"

#include <array>

#include "link/register_map.h"

namespace brelin {
namespace {

struct BusErrorRow {
  int code;
  const char* first;
  const char* second;  // null: one box only
};

constexpr std::array<BusErrorRow, 18> kBusErrorMessages = {{
    {2, "error ILLEGAL_BIT", nullptr},
    {3, "error arbitration problem", nullptr},
    {4, "TIMEOUT, no response; break", nullptr},
    {5, "not a correct acknowledge recieved", nullptr},
    {6, "error bus is bussy or occupied", nullptr},
    {7, "init error", nullptr},
    {8, "no correct stop condition", nullptr},
    {10, "unknown command", nullptr},
    {11, "USB command error", nullptr},
    {12, "USB_WRITE_ERROR", nullptr},
    {13, "USB_READ_ERROR", nullptr},
    {14, "error: USB_I2C_NACK", "Is board connected to camera (on?)"},
    {15, "error: device not present", nullptr},
    {16, "WRONG_OPERATING_SYSTEM", nullptr},
    {22, "error USB_DEVICE_NOT_FOUND", nullptr},
    {23, "MAX_DEVICES_EXCEEDED", nullptr},
    {33, "USB_DATA_OVERFLOW", nullptr},
    // Any code not listed above: the board itself is not reachable.
    {0, " error: no (correct)connection PC to USB-I2C board",
     " Check if board is connected to PC and/or verify driver"},
}};

}  // namespace

std::vector<std::string> BusErrorMessages(AdapterStatus code) {
  const int signed_code = static_cast<std::int16_t>(code);
  const BusErrorRow* row = &kBusErrorMessages.back();
  for (const BusErrorRow& candidate : kBusErrorMessages) {
    if (candidate.code != 0 && candidate.code == signed_code) {
      row = &candidate;
      break;
    }
  }
  std::vector<std::string> texts{row->first};
  if (row->second != nullptr) texts.emplace_back(row->second);
  return texts;
}

CameraLink::CameraLink(Adapter& adapter, const RegisterCache& cache, PauseFunction pause,
                       MessageSink& sink)
    : adapter_(adapter), cache_(cache), pause_(std::move(pause)), sink_(sink) {}

std::uint8_t CameraLink::WriteAddress() const {
  return static_cast<std::uint8_t>(cache_.slots[CameraBusAddress] & 0xFE);
}

void CameraLink::ReportBusError(BusStatus& record, AdapterStatus code) {
  record.failed = 1;
  if (record.report == 0) return;
  for (const std::string& text : BusErrorMessages(code)) sink_.ShowWarning(text);
}

AdapterStatus CameraLink::RequestTransaction(BusStatus& record, std::uint32_t address,
                                             int direction, std::uint8_t target, std::uint8_t reg) {
  const std::uint8_t buffer[2] = {target, reg};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  adapter_.SetAddress(record.handle, address);
  record.status = adapter_.SendSub(record.handle, 1, direction, buffer, 2, 0);
  adapter_.IICClose(record.handle);
  return record.status;
}

AdapterStatus CameraLink::SendTransaction(BusStatus& record, std::uint32_t address,
                                          std::uint8_t value) {
  const std::uint8_t buffer[1] = {value};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  adapter_.SetAddress(record.handle, address);
  record.status = adapter_.Send(record.handle, buffer, 0, 1);
  adapter_.IICClose(record.handle);
  return record.status;
}

AdapterStatus CameraLink::ReceiveTransaction(BusStatus& record, std::uint32_t address,
                                             std::uint8_t& byte) {
  std::uint8_t buffer[1] = {byte};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  record.status = adapter_.Receive(record.handle, buffer, 0, 1);
  adapter_.IICClose(record.handle);
  byte = buffer[0];
  return record.status;
}

std::uint8_t CameraLink::WriteCameraRegister(std::uint8_t target, std::uint8_t reg,
                                             std::uint8_t value) {
  BusStatus record;
  record.report = 1;
  record.failed = 0;
  const std::uint8_t address = WriteAddress();
  if (AdapterStatus status = RequestTransaction(record, address, 0, target, reg); status != 0) {
    ReportBusError(record, status);
    return 1;
  }
  pause_(2);
  record.failed = 0;
  if (AdapterStatus status = SendTransaction(record, address, value); status != 0) {
    ReportBusError(record, status);
    return 1;
  }
  pause_(100);
  return 0;
}

std::uint8_t CameraLink::ReadCameraRegister(std::uint8_t target, std::uint8_t reg,
                                            std::uint8_t& out) {
  BusStatus record;
  record.report = 1;
  record.failed = 0;
  if (AdapterStatus status = RequestTransaction(record, WriteAddress(), 1, target, reg);
      status != 0) {
    ReportBusError(record, status);
    return 1;
  }
  pause_(50);
  record.failed = 0;
  // What a failed receive leaves in the buffer is the board's business; ours starts at 0.
  std::uint8_t byte = 0;
  if (AdapterStatus status = ReceiveTransaction(record, ReadAddress(), byte); status != 0) {
    ReportBusError(record, status);
  }
  out = byte;
  pause_(1);
  return record.failed != 0 ? 1 : 0;
}

}  // namespace brelin
