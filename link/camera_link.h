// Register transactions with the camera and the bus-error messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/bus_address.h"
#include "link/message_sink.h"
#include "link/pause.h"

namespace brelin {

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

// The camera's own bus-address register, which the address probe asks for (the register map's
// row of that register names it too).
inline constexpr std::uint8_t kCameraAddressRegister = 0x31;

// The bus-address search and the scan try the even addresses 0x00 to this one.
inline constexpr std::uint8_t kLastProbeAddress = 0xFC;
// The probe's own pauses: shorter than a read's, since nobody may be listening.
inline constexpr int kProbeRequestMs = 2;
inline constexpr int kProbeReceiveMs = 5;

// The one or two message texts a failed status shows, in order.
std::vector<std::string> BusErrorMessages(AdapterStatus code);

// What a read-only probe of one address found.
struct ReadProbe {
  AdapterStatus hold = 0;     // the bus hold: not 0 when it could not be had (then no receive)
  AdapterStatus receive = 0;  // the receive at the read address
  bool answered() const { return hold == 0 && receive == 0; }
};

// Register transactions with the camera at the link's bus address. Every access holds the bus
// from its request until its data byte or receive is done (see Adapter::LockBus), and shows its
// failures through the sink before it returns.
class CameraLink {
 public:
  CameraLink(Adapter& adapter, PauseFunction pause, MessageSink& sink);

  // 0 on success, 1 on failure; failures are shown before they return.
  std::uint8_t WriteCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t value);
  std::uint8_t ReadCameraRegister(std::uint8_t target, std::uint8_t reg, std::uint8_t& out);

  // One candidate of the bus-address search: the framing of a read of the camera's address
  // register, but at `address` instead of the bus address, with the probe's pauses and nothing
  // shown (candidates that do not answer are the normal case). True when both the request and
  // the receive succeeded; the byte received is not used.
  bool ProbeAddress(std::uint8_t address);

  // One candidate of a scan: a receive of one byte at the read address above the even `address`,
  // under the bus hold (a probe between another program's request and its receive would take
  // the byte meant for it). Nothing is written, nothing paused for, nothing shown: which failure
  // matters is the caller's to say, with ShowBusError.
  ReadProbe ProbeReadAddress(std::uint8_t address);

  // Shows the one or two messages of a failed status, as a failed access does (with the adapter's
  // advice where the board could not be found or opened).
  void ShowBusError(AdapterStatus code);

  // The camera's 8-bit bus address as it was given (start-up, --address, the address search);
  // kDefaultBusAddress until then. The link writes to its even address and reads one above.
  void SetBusAddress(std::uint8_t address) { bus_address_ = address; }
  std::uint8_t bus_address() const { return bus_address_; }
  std::uint8_t WriteAddress() const { return WriteAddressOf(bus_address_); }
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
  class BusHold;
  // The state of one operation call.
  struct BusStatus {
    AdapterHandle handle = 0;
    AdapterStatus status = 0;
    std::uint8_t failed = 0;
    std::uint8_t report = 1;
  };

  // Holds the bus for one register access or one probe. Waiting for a bus another program holds
  // is part of the camera operation, so the activity hook runs first.
  BusHold HoldBus();
  void ReportBusError(BusStatus& record, AdapterStatus code);
  // A whole sending transaction: IICInit, SetAddress, SendSub, IICClose.
  AdapterStatus RequestTransaction(BusStatus& record, std::uint32_t address, int direction,
                                   std::uint8_t target, std::uint8_t reg);
  // A whole sending transaction of one data byte: IICInit, SetAddress, Send, IICClose.
  AdapterStatus SendTransaction(BusStatus& record, std::uint32_t address, std::uint8_t value);
  // A whole receiving transaction: IICInit, Receive, IICClose (no SetAddress).
  AdapterStatus ReceiveTransaction(BusStatus& record, std::uint32_t address, std::uint8_t& byte);
  // How every register access and probe begins: the bus held, then the request. False once the
  // failure was reported as a bus error; a failed request gives up the hold before that.
  bool RequestUnderHold(BusHold& hold, BusStatus& record, std::uint32_t address, int direction,
                        std::uint8_t target, std::uint8_t reg);

  Adapter& adapter_;
  PauseFunction pause_;
  MessageSink& sink_;
  std::function<void()> on_activity_;
  std::uint8_t bus_address_ = kDefaultBusAddress;
};

}  // namespace brelin
