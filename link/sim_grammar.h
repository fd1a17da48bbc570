// The grammar of the simulated camera's variables (BRELIN_SIM_*): parsers only, no camera.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter.h"

namespace brelin {

// One BRELIN_SIM_FAULTS rule: CALL[:RR]=STATUS[xN].
struct SimFault {
  // kLock: the bus hold a register access begins with (no register).
  enum class Call { kSendSub, kSend, kReceive, kLock };
  Call call = Call::kSendSub;
  std::optional<std::uint8_t> reg;  // no register: every such call matches
  AdapterStatus status = 0;
  std::optional<long> remaining;  // no count: every matching call fails
};

// Each returns false and sets error on malformed text and then leaves its output untouched.
// BRELIN_SIM_ADDRESS: hex bytes joined by ','; empty is no address at all.
bool ParseSimAddresses(const std::string& text, std::vector<std::uint8_t>& out, std::string& error);
// BRELIN_SIM_REGISTERS: RR=VV pairs joined by ','; only the named registers change.
bool ParseSimRegisters(const std::string& text, std::array<std::uint8_t, 256>& registers,
                       std::string& error);
// BRELIN_SIM_FAULTS: rules joined by ','.
bool ParseSimFaults(const std::string& text, std::vector<SimFault>& out, std::string& error);
// BRELIN_SIM_BLEMISH: one or two hex digits.
bool ParseSimHexByte(const std::string& text, std::uint8_t& out, std::string& error);

}  // namespace brelin
