// The simulated camera: a 256-byte register file behind one or more bus addresses.
#include "link/sim_camera.h"

#include <cstdlib>
#include <iostream>

#include "link/register_map.h"

namespace brelin {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    auto comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// One or two hex digits, nothing else.
bool ParseHex(const std::string& text, std::uint8_t& out) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
    value = value * 16 + HexValue(c);
  }
  out = static_cast<std::uint8_t>(value);
  return true;
}

// An optional minus and decimal digits, within the range of a signed or unsigned 16-bit status.
bool ParseStatus(const std::string& text, AdapterStatus& out) {
  std::string::size_type i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i == text.size() || text.size() - i > 5) return false;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < -32768 || value > 65535) return false;
  out = static_cast<AdapterStatus>(value);
  return true;
}

bool ParseCount(const std::string& text, long& out) {
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

bool ParseFault(const std::string& rule, SimFault& fault, std::string& error) {
  auto equals = rule.find('=');
  if (equals == std::string::npos) {
    error = "rule '" + rule + "' has no '='";
    return false;
  }
  std::string call = rule.substr(0, equals);
  std::string result = rule.substr(equals + 1);
  auto colon = call.find(':');
  if (colon != std::string::npos) {
    std::uint8_t reg = 0;
    if (!ParseHex(call.substr(colon + 1), reg)) {
      error = "rule '" + rule + "': the register must be one or two hex digits";
      return false;
    }
    fault.reg = reg;
    call = call.substr(0, colon);
  }
  if (call == "sendsub") {
    fault.call = SimFault::Call::kSendSub;
  } else if (call == "send") {
    fault.call = SimFault::Call::kSend;
  } else if (call == "receive") {
    fault.call = SimFault::Call::kReceive;
  } else {
    error = "rule '" + rule + "': the call must be sendsub, send or receive";
    return false;
  }
  auto times = result.find('x');
  if (times != std::string::npos) {
    long count = 0;
    if (!ParseCount(result.substr(times + 1), count)) {
      error = "rule '" + rule + "': the count after x must be a decimal number";
      return false;
    }
    fault.remaining = count;
    result = result.substr(0, times);
  }
  if (!ParseStatus(result, fault.status)) {
    error = "rule '" + rule + "': the status must be a decimal 16-bit number";
    return false;
  }
  return true;
}

void WarnMalformed(const char* variable, const std::string& error) {
  std::cerr << "brelin-controller: " << variable << " ignored: " << error << "\n";
}

}  // namespace

bool ParseSimHexByte(const std::string& text, std::uint8_t& out, std::string& error) {
  if (!ParseHex(text, out)) {
    error = "'" + text + "' is not one or two hex digits";
    return false;
  }
  return true;
}

bool ParseSimAddresses(const std::string& text, std::vector<std::uint8_t>& out,
                       std::string& error) {
  std::vector<std::uint8_t> addresses;
  if (!text.empty()) {
    for (const std::string& part : SplitCommas(text)) {
      std::uint8_t address = 0;
      if (!ParseHex(part, address)) {
        error = "address '" + part + "' is not one or two hex digits";
        return false;
      }
      addresses.push_back(address);
    }
  }
  out = std::move(addresses);
  return true;
}

bool ParseSimRegisters(const std::string& text, std::array<std::uint8_t, 256>& registers,
                       std::string& error) {
  std::array<std::uint8_t, 256> result = registers;
  if (!text.empty()) {
    for (const std::string& part : SplitCommas(text)) {
      auto equals = part.find('=');
      std::uint8_t reg = 0;
      std::uint8_t value = 0;
      if (equals == std::string::npos || !ParseHex(part.substr(0, equals), reg) ||
          !ParseHex(part.substr(equals + 1), value)) {
        error = "'" + part + "' is not RR=VV in hex";
        return false;
      }
      result[reg] = value;
    }
  }
  registers = result;
  return true;
}

bool ParseSimFaults(const std::string& text, std::vector<SimFault>& out, std::string& error) {
  std::vector<SimFault> faults;
  if (!text.empty()) {
    for (const std::string& part : SplitCommas(text)) {
      SimFault fault;
      if (!ParseFault(part, fault, error)) return false;
      faults.push_back(fault);
    }
  }
  out = std::move(faults);
  return true;
}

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
  if (const char* text = std::getenv("BRELIN_SIM_ADDRESS")) {
    if (!ParseSimAddresses(text, config.addresses, error)) {
      WarnMalformed("BRELIN_SIM_ADDRESS", error);
    }
  }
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

SimulatedCamera::SimulatedCamera(SimConfig config)
    : config_(std::move(config)), registers_(config_.power_on) {}

bool SimulatedCamera::Answers(std::uint32_t address) const {
  const std::uint8_t byte = static_cast<std::uint8_t>(address & 0xFF);
  for (std::uint8_t own : config_.addresses) {
    if (byte == own || byte == static_cast<std::uint8_t>(own + 1)) return true;
  }
  return false;
}

AdapterStatus SimulatedCamera::Fault(SimFault::Call call, std::optional<std::uint8_t> reg) {
  for (SimFault& fault : config_.faults) {
    if (fault.call != call) continue;
    if (fault.reg && (!reg || *fault.reg != *reg)) continue;
    if (fault.remaining) {
      if (*fault.remaining <= 0) continue;
      --*fault.remaining;
    }
    return fault.status;
  }
  return 0;
}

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
  if (AdapterStatus status = Fault(SimFault::Call::kSendSub, buffer[1]); status != 0) {
    return status;
  }
  if (!Answers(it->second)) return kStatusNack;
  if (buffer[0] != 0x30 && buffer[0] != 0x31) return kStatusNack;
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
  if (reg == 0xF0) {
    // 2 loads the power-on settings; 1 stores them, which changes nothing that reads back.
    if (value == 2) registers_ = config_.power_on;
    return 0;
  }
  if (reg == 0x81) {
    if (value == 1) {
      registers_[reg] = config_.blemish_result;
    } else if (value == 2) {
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
  if (!Answers(it->second) || !selected_) return kStatusNack;
  buffer[0] = registers_[*selected_];
  return 0;
}

void SimulatedCamera::IICClose(AdapterHandle handle) { handles_.erase(handle); }

std::string SimulatedCamera::Describe() const { return "simulated camera"; }

}  // namespace brelin
