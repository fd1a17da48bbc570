// Register transactions with the camera and the bus-error messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin {

struct RegisterCache;

// First byte of every register request the panel issues (the console passes its own).
inline constexpr std::uint8_t kTargetByte = 0x30;

// The state of one operation call.
struct BusStatus {
  AdapterHandle handle = 0;
  AdapterStatus status = 0;
  std::uint8_t failed = 0;
  std::uint8_t report = 1;
};

// The one or two message texts a failed status shows, in order.
std::vector<std::string> BusErrorMessages(AdapterStatus code);

class CameraLink {
 public:
  CameraLink(Adapter& adapter, const RegisterCache& cache, PauseFunction pause, MessageSink& sink);

  // 0 on success, 1 on failure; failures are shown before they return. No cache slot changes.
  std::uint8_t WriteCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t value);
  std::uint8_t ReadCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t& out);
  void ReportBusError(BusStatus& record, AdapterStatus code);

  // A whole sending transaction: IICInit, SetAddress, SendSub, IICClose.
  AdapterStatus RequestTransaction(BusStatus& record, std::uint32_t address, int direction,
                                   std::uint8_t target, std::uint8_t reg);
  // A whole sending transaction of one data byte: IICInit, SetAddress, Send, IICClose.
  AdapterStatus SendTransaction(BusStatus& record, std::uint32_t address, std::uint8_t value);
  // A whole receiving transaction: IICInit, Receive, IICClose (no SetAddress).
  AdapterStatus ReceiveTransaction(BusStatus& record, std::uint32_t address, std::uint8_t& byte);

  std::uint8_t WriteAddress() const;
  std::uint8_t ReadAddress() const { return static_cast<std::uint8_t>(WriteAddress() + 1); }

  void Pause(int milliseconds) const { pause_(milliseconds); }
  void ShowMessage(const std::string& text) { sink_.ShowWarning(text); }
  bool Confirm(const std::string& text) { return sink_.Confirm(text); }
  Adapter& adapter() { return adapter_; }
  MessageSink& sink() { return sink_; }

 private:
  Adapter& adapter_;
  const RegisterCache& cache_;
  PauseFunction pause_;
  MessageSink& sink_;
};

}  // namespace brelin
