// A simulated camera on a simulated adapter, for running and testing the panel without hardware.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/bus_address.h"
#include "link/sim_grammar.h"

namespace brelin {

// The register map's defaults at their registers, 0 elsewhere.
std::array<std::uint8_t, 256> SimPowerOnDefaults();

// What the camera looks like with none of its variables set.
struct SimConfig {
  std::vector<std::uint8_t> addresses{kDefaultBusAddress};
  std::array<std::uint8_t, 256> power_on = SimPowerOnDefaults();
  std::vector<SimFault> faults;
  std::uint8_t blemish_result = 0x30;
  // What Describe says: which bus this is, in messages.
  std::string description = "simulated camera";
};

// Reads BRELIN_SIM_ADDRESS, BRELIN_SIM_REGISTERS, BRELIN_SIM_FAULTS and BRELIN_SIM_BLEMISH;
// malformed ones are reported on stderr and treated as unset.
SimConfig SimConfigFromEnvironment();

class SimulatedCamera : public Adapter {
 public:
  explicit SimulatedCamera(SimConfig config);

  AdapterHandle IICInit(std::uint32_t address, std::uint32_t speed, std::uint32_t timeout) override;
  void SetAddress(AdapterHandle handle, std::uint32_t address) override;
  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override;
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override;
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags, int length) override;
  void IICClose(AdapterHandle handle) override;
  // Each process has a camera of its own: the hold fails only where a fault rule says so.
  AdapterStatus LockBus() override { return Fault(SimFault::Call::kLock, std::nullopt); }
  std::string Describe() const override;

  // For tests: the register file as the camera holds it.
  std::uint8_t Register(std::uint8_t reg) const { return registers_[reg]; }
  void SetRegister(std::uint8_t reg, std::uint8_t value) { registers_[reg] = value; }
  // Every address the camera answers at: empty makes the camera vanish from the bus.
  void SetAddresses(std::vector<std::uint8_t> addresses) {
    config_.addresses = std::move(addresses);
  }
  int open_handles() const { return static_cast<int>(handles_.size()); }

 private:
  bool Answers(std::uint32_t address) const;
  // The status an injected fault gives this call, or 0.
  AdapterStatus Fault(SimFault::Call call, std::optional<std::uint8_t> reg);

  SimConfig config_;
  std::array<std::uint8_t, 256> registers_;
  std::map<AdapterHandle, std::uint32_t> handles_;
  AdapterHandle next_handle_ = 1;
  std::optional<std::uint8_t> selected_;  // register of the last accepted request
};

}  // namespace brelin
