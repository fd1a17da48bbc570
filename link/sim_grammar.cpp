// The BRELIN_SIM_* grammar: hex bytes, RR=VV pairs and fault rules, each refused whole when
// malformed.
#include "link/sim_grammar.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "link/hex_byte.h"

namespace brelin {
namespace {

// Turns the text of the simulated camera's variables into values. The list parsers split at
// commas, collect the parsed pieces in a local variable and assign it to the output only after the
// last piece has passed, which is how malformed text leaves the output alone. They test for empty
// text before splitting, because splitting it gives one empty piece, not none.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    auto comma = text.find(',', start);
    // For the last piece comma is npos, and the oversized length is clipped by substr to the end
    // of the text. Empty pieces are kept: "a,,b" gives three, and a trailing comma adds an empty
    // one.
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The whole text as one number of the given base; from_chars takes no sign for unsigned types,
// no blanks and no "0x", so what it accepts is digits alone (and a leading '-' for signed ones).
template <typename Number>
bool WholeNumber(std::string_view text, int base, Number& out) {
  Number value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  // from_chars stops without an error at the first character it cannot use, so "12a" yields 12;
  // comparing stop with end is what refuses it.
  if (error != std::errc() || stop != end) return false;
  out = value;
  return true;
}

// One or two hex digits, nothing else.
bool ParseHex(std::string_view text, std::uint8_t& out) {
  // The qualified name selects the function of the enclosing namespace, not this wrapper of the
  // same name.
  const std::optional<unsigned> value = brelin::ParseHex(text, 2, HexPrefix::kNone);
  if (!value) return false;
  out = static_cast<std::uint8_t>(*value);
  return true;
}

// An optional minus and up to five decimal digits, within the range of a signed or unsigned
// 16-bit status.
bool ParseStatus(std::string_view text, AdapterStatus& out) {
  // The sign is left out of the length test, so "-32768" passes with five digits, while "65536"
  // passes it too and is then refused by the range test.
  const std::string_view digits = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
  if (digits.empty() || digits.size() > 5 || digits.front() == '-') return false;
  long value = 0;
  if (!WholeNumber(text, 10, value)) return false;
  if (value < -32768 || value > 65535) return false;
  out = static_cast<AdapterStatus>(value);
  return true;
}

// Up to nine decimal digits.
bool ParseCount(std::string_view text, long& out) {
  // Nine digits reach at most 999999999, which fits a 32-bit long, so the cast below cannot
  // overflow. Zero is accepted and makes a rule that never fires.
  if (text.empty() || text.size() > 9) return false;
  unsigned long value = 0;
  if (!WholeNumber(text, 10, value)) return false;
  out = static_cast<long>(value);
  return true;
}

// Splits at the first '=', then takes the register off the left half and the count off the right.
// "receive:10=-1x3" becomes call receive, register 0x10, status -1, three times. On failure the
// fault may be half filled, so the caller must discard it.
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
    if (!ParseHex(std::string_view(call).substr(colon + 1), reg)) {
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
  } else if (call == "lock") {
    fault.call = SimFault::Call::kLock;
    // The register is parsed before the call word is known, so the combination can only be refused
    // here.
    if (fault.reg) {
      error = "rule '" + rule + "': lock takes no register";
      return false;
    }
  } else {
    error = "rule '" + rule + "': the call must be sendsub, send, receive or lock";
    return false;
  }
  // An x always starts a count, never a hex number: "0x10" means status 0, ten times.
  auto times = result.find('x');
  if (times != std::string::npos) {
    long count = 0;
    if (!ParseCount(std::string_view(result).substr(times + 1), count)) {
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
      // The npos test comes first, so the substr calls run only with a real position. The split is
      // at the first '=', which leaves "2=3" as the value of "1=2=3" and gets it refused.
      if (equals == std::string::npos || !ParseHex(std::string_view(part).substr(0, equals), reg) ||
          !ParseHex(std::string_view(part).substr(equals + 1), value)) {
        error = "'" + part + "' is not RR=VV in hex";
        return false;
      }
      // Pairs apply from left to right, so the last one wins: "10=1,10=2" leaves 2 in register
      // 0x10.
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
      // A fresh object per piece keeps one rule's register or count from carrying over into the
      // next. The order of the rules is kept, since the camera uses the first that matches.
      SimFault fault;
      if (!ParseFault(part, fault, error)) return false;
      faults.push_back(fault);
    }
  }
  out = std::move(faults);
  return true;
}

}  // namespace brelin
