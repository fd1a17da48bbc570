// A byte as the bus trace, brelin-ctl and the tests write it. Header-only, so that a target that
// links nothing of the link (a fuzz target) can use it too.
#pragma once

#include <string>

namespace brelin {

// Two lower-case hex digits ("0a"); higher bits are ignored.
inline std::string Hex2(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F]};
}

}  // namespace brelin
