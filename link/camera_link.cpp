// Register transactions with the camera: the request, the data byte, their pauses and messages.
#include "link/camera_link.h"

#include <array>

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

// Holds the bus for one register access or one probe (see Adapter::LockBus). A hold that failed
// holds nothing; the owner reports its status as a bus error. Release before any message box: a
// box left open must not keep the bus from others.
class CameraLink::BusHold {
 public:
  explicit BusHold(Adapter& adapter) : adapter_(adapter), status_(adapter.LockBus()) {}
  ~BusHold() { Release(); }
  BusHold(const BusHold&) = delete;
  BusHold& operator=(const BusHold&) = delete;

  // 0 while the bus is held (or was, until Release).
  AdapterStatus status() const { return status_; }
  void Release() {
    if (status_ == 0 && held_) adapter_.UnlockBus();
    held_ = false;
  }

 private:
  Adapter& adapter_;
  AdapterStatus status_;
  bool held_ = true;
};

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

CameraLink::CameraLink(Adapter& adapter, PauseFunction pause, MessageSink& sink)
    : adapter_(adapter), pause_(std::move(pause)), sink_(sink) {}

CameraLink::BusHold CameraLink::HoldBus() {
  if (on_activity_) on_activity_();
  return BusHold(adapter_);
}

void CameraLink::ShowBusError(AdapterStatus code) {
  BusStatus record;
  ReportBusError(record, code);
}

void CameraLink::ReportBusError(BusStatus& record, AdapterStatus code) {
  record.failed = 1;
  if (record.report == 0) return;
  // "Not found" and "cannot open" say nothing of why: the adapter layer's advice goes with them.
  const std::string advice =
      code == kStatusDeviceNotFound || code == kStatusInitError ? adapter_.Advice() : std::string();
  for (const std::string& text : BusErrorMessages(code)) {
    if (advice.empty()) {
      sink_.ShowWarning(text);
    } else {
      sink_.ShowWarningWithDetails(text, advice);
    }
  }
}

AdapterStatus CameraLink::RequestTransaction(BusStatus& record, std::uint32_t address,
                                             int direction, std::uint8_t target, std::uint8_t reg) {
  if (on_activity_) on_activity_();
  const std::uint8_t buffer[2] = {target, reg};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  adapter_.SetAddress(record.handle, address);
  record.status = adapter_.SendSub(record.handle, 1, direction, buffer, 2, 0);
  adapter_.IICClose(record.handle);
  return record.status;
}

AdapterStatus CameraLink::SendTransaction(BusStatus& record, std::uint32_t address,
                                          std::uint8_t value) {
  if (on_activity_) on_activity_();
  const std::uint8_t buffer[1] = {value};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  adapter_.SetAddress(record.handle, address);
  record.status = adapter_.Send(record.handle, buffer, 0, 1);
  adapter_.IICClose(record.handle);
  return record.status;
}

AdapterStatus CameraLink::ReceiveTransaction(BusStatus& record, std::uint32_t address,
                                             std::uint8_t& byte) {
  if (on_activity_) on_activity_();
  std::uint8_t buffer[1] = {byte};
  record.handle = adapter_.IICInit(address, kAdapterSpeed, kAdapterTimeout);
  record.status = adapter_.Receive(record.handle, buffer, 0, 1);
  adapter_.IICClose(record.handle);
  byte = buffer[0];
  return record.status;
}

bool CameraLink::RequestUnderHold(BusHold& hold, BusStatus& record, std::uint32_t address,
                                  int direction, std::uint8_t target, std::uint8_t reg) {
  if (hold.status() != 0) {
    ReportBusError(record, hold.status());
    return false;
  }
  if (AdapterStatus status = RequestTransaction(record, address, direction, target, reg);
      status != 0) {
    hold.Release();
    ReportBusError(record, status);
    return false;
  }
  return true;
}

std::uint8_t CameraLink::WriteCameraRegister(std::uint8_t target, std::uint8_t reg,
                                             std::uint8_t value) {
  BusStatus record;
  record.report = 1;
  record.failed = 0;
  const std::uint8_t address = WriteAddress();
  // From the request until the data byte is on the bus, no other program may address the camera:
  // its request would make our data byte land in its register.
  BusHold hold = HoldBus();
  if (!RequestUnderHold(hold, record, address, 0, target, reg)) return 1;
  Pause(kWriteRequestMs);
  record.failed = 0;
  const AdapterStatus status = SendTransaction(record, address, value);
  hold.Release();
  if (status != 0) {
    ReportBusError(record, status);
    return 1;
  }
  Pause(kWriteDataMs);
  return 0;
}

std::uint8_t CameraLink::ReadCameraRegister(std::uint8_t target, std::uint8_t reg,
                                            std::uint8_t& out) {
  BusStatus record;
  record.report = 1;
  record.failed = 0;
  BusHold hold = HoldBus();
  if (!RequestUnderHold(hold, record, WriteAddress(), 1, target, reg)) return 1;
  Pause(kReadRequestMs);
  record.failed = 0;
  // What a failed receive leaves in the buffer is the board's business; ours starts at 0.
  std::uint8_t byte = 0;
  const AdapterStatus status = ReceiveTransaction(record, ReadAddress(), byte);
  hold.Release();
  if (status != 0) ReportBusError(record, status);
  out = byte;
  Pause(kReadReceiveMs);
  return record.failed != 0 ? 1 : 0;
}

bool CameraLink::ProbeAddress(std::uint8_t address) {
  BusStatus record;
  record.report = 0;
  record.failed = 0;
  // The pair is one register access: no other program's request may come between its halves. A
  // bus held by another too long counts, silently, as nobody answering at this address.
  BusHold hold = HoldBus();
  if (!RequestUnderHold(hold, record, address, 1, kTargetByte, kCameraAddressRegister)) {
    return false;
  }
  Pause(kProbeRequestMs);
  record.failed = 0;
  std::uint8_t byte = 0;
  const AdapterStatus status = ReceiveTransaction(record, address + 1u, byte);
  hold.Release();
  if (status != 0) ReportBusError(record, status);
  Pause(kProbeReceiveMs);
  return record.failed == 0;
}

ReadProbe CameraLink::ProbeReadAddress(std::uint8_t address) {
  ReadProbe probe;
  BusHold hold = HoldBus();
  probe.hold = hold.status();
  if (probe.hold != 0) return probe;
  BusStatus record;
  std::uint8_t byte = 0;
  probe.receive = ReceiveTransaction(record, WriteAddressOf(address) + 1u, byte);
  return probe;
}

}  // namespace brelin
