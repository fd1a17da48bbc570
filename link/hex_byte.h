// Hex numbers as the bus trace, brelin-ctl, the settings, the profiles and the tests write and take
// them: the one formatter and the one parser. Header-only, so that a target that links nothing of
// the link (a fuzz target) can use it too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brelin {

// Lower-case hex digits of value, at least `digits` of them (more when the value needs more).
inline std::string HexDigits(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0x0F]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) {
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  }
  return text;
}

// Two lower-case hex digits ("0a"); higher bits are ignored.
inline std::string Hex2(unsigned value) { return HexDigits(value & 0xFF, 2); }

// "0x" and the digits: a setting's number as messages and profiles show it ("0x0a").
inline std::string Hex0x(unsigned value, int digits) { return "0x" + HexDigits(value, digits); }

// Whether a text may start with "0x" (or "0X") before its digits.
enum class HexPrefix { kNone, kOptional };

// One to max_digits hex digits in either case (after "0x" when the prefix is allowed), nothing
// else: no sign, no blanks. max_digits is at most 8, so that the value fits 32 bits.
inline std::optional<unsigned> ParseHex(std::string_view text, std::size_t max_digits,
                                        HexPrefix prefix) {
  if (prefix == HexPrefix::kOptional && text.size() >= 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace brelin
