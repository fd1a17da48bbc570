// Register transactions with the camera and the bus-error messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin {

struct RegisterCache;

// First byte of every register request the panel issues (the console passes its own).
inline constexpr std::uint8_t kTargetByte = 0x30;
// Bit 0 of a request's first byte asks for a read. The console's Read switch sets and clears it
// in the first byte the user gives, which starts as the target byte with the bit set.
inline constexpr std::uint8_t kReadBit = 0x01;
inline constexpr std::uint8_t kConsoleFirstByte = kTargetByte | kReadBit;

// The camera's pauses within one register access: a write waits between its request and its data
// byte and after the data byte; a read waits between its request and its receive and after it.
inline constexpr int kWriteRequestMs = 2;
inline constexpr int kWriteDataMs = 100;
inline constexpr int kReadRequestMs = 50;
inline constexpr int kReadReceiveMs = 1;
// The console's pause after each transfer it performs.
inline constexpr int kConsoleTransferMs = 100;

// The bus-address search tries the even addresses 0x00 to this one.
inline constexpr std::uint8_t kLastProbeAddress = 0xFC;
// The probe's own pauses: shorter than a read's, since nobody may be listening.
inline constexpr int kProbeRequestMs = 2;
inline constexpr int kProbeReceiveMs = 5;

// The state of one operation call.
struct BusStatus {
  AdapterHandle handle = 0;
  AdapterStatus status = 0;
  std::uint8_t failed = 0;
  std::uint8_t report = 1;
};

// Holds the bus for one register access or one probe pair of the address search (see
// Adapter::LockBus). A hold that failed holds nothing; the owner reports its status as a bus
// error. Release before any message box: a box left open must not keep the bus from others.
class BusHold {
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

// The one or two message texts a failed status shows, in order.
std::vector<std::string> BusErrorMessages(AdapterStatus code);

class CameraLink {
 public:
  CameraLink(Adapter& adapter, const RegisterCache& cache, PauseFunction pause, MessageSink& sink);

  // 0 on success, 1 on failure; failures are shown before they return. No cache slot changes.
  std::uint8_t WriteCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t value);
  std::uint8_t ReadCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t& out);
  void ReportBusError(BusStatus& record, AdapterStatus code);

  // One candidate of the bus-address search: the framing of a read of the camera's address
  // register, but at `address` instead of the bus address, with the probe's pauses and with
  // reporting off (candidates that do not answer are the normal case). True when both the
  // request and the receive succeeded; the byte received is not used.
  bool ProbeAddress(std::uint8_t address);

  // A whole sending transaction: IICInit, SetAddress, SendSub, IICClose.
  AdapterStatus RequestTransaction(BusStatus& record, std::uint32_t address, int direction,
                                   std::uint8_t target, std::uint8_t reg);
  // A whole sending transaction of one data byte: IICInit, SetAddress, Send, IICClose.
  AdapterStatus SendTransaction(BusStatus& record, std::uint32_t address, std::uint8_t value);
  // A whole receiving transaction: IICInit, Receive, IICClose (no SetAddress).
  AdapterStatus ReceiveTransaction(BusStatus& record, std::uint32_t address, std::uint8_t& byte);

  // Holds the bus for one register access, one probe pair or one scan probe. Waiting for a bus
  // another program holds is part of the camera operation, so the activity hook runs first.
  BusHold HoldBus() {
    if (on_activity_) on_activity_();
    return BusHold(adapter_);
  }

  std::uint8_t WriteAddress() const;
  std::uint8_t ReadAddress() const { return static_cast<std::uint8_t>(WriteAddress() + 1); }

  void Pause(int milliseconds) const {
    if (on_activity_) on_activity_();
    pause_(milliseconds);
  }
  // Runs before every bus hold, transaction and pause: a window learns from it that a camera
  // operation is under way (and not merely a rule that touches no camera).
  void SetActivityHook(std::function<void()> hook) { on_activity_ = std::move(hook); }
  void ShowMessage(const std::string& text) { sink_.ShowWarning(text); }
  bool Confirm(const std::string& text) { return sink_.Confirm(text); }
  Adapter& adapter() { return adapter_; }
  MessageSink& sink() { return sink_; }

 private:
  // How every register access and probe begins: the bus held, then the request. False once the
  // failure was reported as a bus error; a failed request gives up the hold before that.
  bool RequestUnderHold(BusHold& hold, BusStatus& record, std::uint32_t address, int direction,
                        std::uint8_t target, std::uint8_t reg);

  Adapter& adapter_;
  const RegisterCache& cache_;
  PauseFunction pause_;
  MessageSink& sink_;
  std::function<void()> on_activity_;
};

}  // namespace brelin
