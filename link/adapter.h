// The six calls of the USB-I2C adapter layer (link/device.h opens one).
#pragma once

#include <cstdint>
#include <string>

namespace brelin {

// Status of a data call: 0 is success, anything else a failure code of the bus-error table.
using AdapterStatus = std::uint16_t;
using AdapterHandle = std::uint32_t;

// One adapter board. Every transaction opens its own handle with IICInit, makes one data call
// (SendSub, Send or Receive) and closes it with IICClose before its status is looked at. Addresses
// are 8-bit bus addresses (bit 0 is the read bit); only their low byte counts.
class Adapter {
 public:
  virtual ~Adapter() = default;

  virtual AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed,
                                std::uint32_t timeout) = 0;
  virtual void SetAddress(AdapterHandle handle, std::uint32_t address) = 0;
  // Sends the register request {target byte, register}; direction 0 comes before a write,
  // 1 before a read.
  virtual AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                                const std::uint8_t* buffer, int length, int flags) = 0;
  virtual AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                             int length) = 0;
  virtual AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                                int length) = 0;
  virtual void IICClose(AdapterHandle handle) = 0;

  // Holds the bus for this program from a register request until its data byte or receive is
  // done, so that another program on the same bus cannot put its own request in between. 0 when
  // held; a failure status (kStatusBusBusy when another program kept it too long) when not, and
  // then the bus is not held and UnlockBus must not be called. Boards that are no shared bus
  // need no lock.
  virtual AdapterStatus LockBus() { return 0; }
  virtual void UnlockBus() {}

  // One line for people: which bus or board this is ("/dev/i2c-3 (CP2112 SMBus Bridge)").
  virtual std::string Describe() const = 0;
  // What the person at the panel can do about the bus that could not be found or opened, in one
  // line; empty when nothing failed there or the bus opened since.
  virtual std::string Advice() const { return {}; }
  // The kernel's own word for why the last data call failed, for the bus trace ("errno ETIMEDOUT
  // from cp2112"): the status says what it means for the camera, this what the driver said.
  // Empty after a data call that succeeded, or where the backend has nothing to add.
  virtual std::string FailureDetail() const { return {}; }
};

// The fixed arguments every IICInit of the panel passes.
inline constexpr std::uint32_t kAdapterSpeed = 20000;
inline constexpr std::uint32_t kAdapterTimeout = 1000;

// Failure codes the adapter layer itself reports (the meaning the panel's messages give them).
inline constexpr AdapterStatus kStatusArbitration = 3;
inline constexpr AdapterStatus kStatusTimeout = 4;
inline constexpr AdapterStatus kStatusBusBusy = 6;
inline constexpr AdapterStatus kStatusInitError = 7;
inline constexpr AdapterStatus kStatusNack = 14;
inline constexpr AdapterStatus kStatusDeviceNotFound = 22;
inline constexpr AdapterStatus kStatusNoConnection = 1;

}  // namespace brelin
