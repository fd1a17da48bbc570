// The simulated camera: a 256-byte register file behind one or more bus addresses.
#include "link/sim_camera.h"

#include <cstdlib>
#include <iostream>

#include "link/camera_link.h"
#include "link/program_name.h"
#include "link/register_map.h"

namespace brelin {
namespace {

// Answers adapter calls from memory in place of a device. A data call checks its handle, buffer
// and length first, then the fault rules, then whether the handle's address is answered, and only
// then acts. SendSub stores the register number that Send and Receive work on, so a write needs an
// accepted SendSub before it. That selection and the register contents belong to the camera, not
// to a handle, and outlive IICClose.
void WarnMalformed(const char* variable, const std::string& error) {
  std::cerr << ProgramName() << ": " << variable << " ignored: " << error << "\n";
}

}  // namespace

std::array<std::uint8_t, 256> SimPowerOnDefaults() {
  std::array<std::uint8_t, 256> registers{};
  for (const RegisterDescriptor& row : kRegisterMap) {
    registers[row.register_address] = row.default_value;
  }
  return registers;
}

SimConfig SimConfigFromEnvironment() {
  SimConfig config;
  config.power_on = SimPowerOnDefaults();
  std::string error;
  // Unset and empty differ: an unset variable keeps the default address, while an empty one parses
  // to an empty list, and the camera then answers nowhere.
  if (const char* text = std::getenv("BRELIN_SIM_ADDRESS")) {
    if (!ParseSimAddresses(text, config.addresses, error)) {
      WarnMalformed("BRELIN_SIM_ADDRESS", error);
    }
  }
  // The pairs are merged into power_on, so they also become the values that the load-defaults
  // command brings back.
  if (const char* text = std::getenv("BRELIN_SIM_REGISTERS")) {
    if (!ParseSimRegisters(text, config.power_on, error)) {
      WarnMalformed("BRELIN_SIM_REGISTERS", error);
    }
  }
  if (const char* text = std::getenv("BRELIN_SIM_FAULTS")) {
    if (!ParseSimFaults(text, config.faults, error)) WarnMalformed("BRELIN_SIM_FAULTS", error);
  }
  if (const char* text = std::getenv("BRELIN_SIM_BLEMISH")) {
    if (!ParseSimHexByte(text, config.blemish_result, error)) {
      WarnMalformed("BRELIN_SIM_BLEMISH", error);
    }
  }
  return config;
}

// config_ is declared before registers_ and so is initialised first; registers_ copies from the
// member, not from the moved-from parameter.
SimulatedCamera::SimulatedCamera(SimConfig config)
    : config_(std::move(config)), registers_(config_.power_on) {}

// Only the low byte counts, and each configured address covers a pair: 0x50 answers 0x50 and 0x51.
// The cast makes the sum wrap, so 0xFF pairs with 0x00.
bool SimulatedCamera::Answers(std::uint32_t address) const {
  const std::uint8_t byte = static_cast<std::uint8_t>(address & 0xFF);
  for (std::uint8_t own : config_.addresses) {
    if (byte == own || byte == static_cast<std::uint8_t>(own + 1)) return true;
  }
  return false;
}

// The first rule that matches and is not used up decides, so the order of the rules matters. A
// rule with a register never matches while no register is known.
AdapterStatus SimulatedCamera::Fault(SimFault::Call call, std::optional<std::uint8_t> reg) {
  for (SimFault& fault : config_.faults) {
    if (fault.call != call) continue;
    if (fault.reg && (!reg || *fault.reg != *reg)) continue;
    // Counting down uses up the rule for good, after which later rules get their turn. With
    // "send=0x2,send=-1" the first rule gives status 0 twice, so two sends go through and the
    // third gets -1.
    if (fault.remaining) {
      if (*fault.remaining <= 0) continue;
      --*fault.remaining;
    }
    return fault.status;
  }
  return 0;
}

// Opening succeeds for any address; one that nobody answers shows up only as a NACK on the first
// data call. Handles count up from 1 and are not reused after a close.
AdapterHandle SimulatedCamera::IICInit(std::uint32_t address, std::uint32_t, std::uint32_t) {
  AdapterHandle handle = next_handle_++;
  handles_[handle] = address;
  return handle;
}

void SimulatedCamera::SetAddress(AdapterHandle handle, std::uint32_t address) {
  auto it = handles_.find(handle);
  if (it != handles_.end()) it->second = address;
}

AdapterStatus SimulatedCamera::SendSub(AdapterHandle handle, int, int, const std::uint8_t* buffer,
                                       int length, int) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || buffer == nullptr || length != 2) return kStatusNoConnection;
  // The rule is looked up with the requested register, before the address check, so it fires and
  // uses up its count even where no camera answers.
  if (AdapterStatus status = Fault(SimFault::Call::kSendSub, buffer[1]); status != 0) {
    return status;
  }
  if (!Answers(it->second)) return kStatusNack;
  // The camera answers to its target byte with either value of the read bit.
  if ((buffer[0] & ~kReadBit) != kTargetByte) return kStatusNack;
  // A refused request returns before this line, so the earlier selection stays in force.
  selected_ = buffer[1];
  return 0;
}

AdapterStatus SimulatedCamera::Send(AdapterHandle handle, const std::uint8_t* buffer, int,
                                    int length) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || buffer == nullptr || length != 1) return kStatusNoConnection;
  if (AdapterStatus status = Fault(SimFault::Call::kSend, selected_); status != 0) return status;
  if (!Answers(it->second) || !selected_) return kStatusNack;
  const std::uint8_t reg = *selected_;
  const std::uint8_t value = buffer[0];
  if (reg == kSystemCommandRegister) {
    // Loading the defaults brings back the power-on settings; saving changes nothing that reads
    // back.
    if (value == kLoadDefaultsCommand) registers_ = config_.power_on;
    return 0;
  }
  if (reg == kBlemishCommandRegister) {
    if (value == kBlemishStartCommand) {
      // The result is in place as soon as the command is accepted; the next read of this register
      // returns it.
      registers_[reg] = config_.blemish_result;
    } else if (value == kBlemishClearAllCommand) {
      registers_[reg] = 0;
    } else {
      registers_[reg] = value;
    }
    return 0;
  }
  registers_[reg] = value;
  return 0;
}

AdapterStatus SimulatedCamera::Receive(AdapterHandle handle, std::uint8_t* buffer, int,
                                       int length) {
  auto it = handles_.find(handle);
  if (it == handles_.end() || buffer == nullptr || length != 1) return kStatusNoConnection;
  if (AdapterStatus status = Fault(SimFault::Call::kReceive, selected_); status != 0) {
    return status;
  }
  // A device acknowledges its read address whether or not a register was named first (a
  // read-only bus scan relies on it); without a request the camera's pointer is at register 00.
  if (!Answers(it->second)) return kStatusNack;
  // The selection does not advance, so repeated reads return the same register.
  buffer[0] = registers_[selected_.value_or(0x00)];
  return 0;
}

void SimulatedCamera::IICClose(AdapterHandle handle) { handles_.erase(handle); }

std::string SimulatedCamera::Describe() const { return config_.description; }

}  // namespace brelin
