// The camera's 8-bit bus address: its default, and how an address a user gives is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/hex_byte.h"

namespace brelin {

// Where the camera answers unless it was moved.
inline constexpr std::uint8_t kDefaultBusAddress = 0x70;

// Bit 0 of an 8-bit bus address is the read bit: an odd address stands for the camera at the even
// one below. The link writes to that even address and reads from the one above it.
constexpr std::uint8_t WriteAddressOf(std::uint8_t address) {
  return static_cast<std::uint8_t>(address & 0xFE);
}

// The default as the programs' --address shows and takes it: "70".
inline std::string DefaultBusAddressText() { return Hex2(kDefaultBusAddress); }

// "70", "71", "0x70": an 8-bit address in hex, taken as the camera's write address (the rule
// above); nothing when the text is no such address.
inline std::optional<std::uint8_t> ParseBusAddress(std::string_view text) {
  const std::optional<unsigned> value = ParseHex(text, 2, HexPrefix::kOptional);
  if (!value) return std::nullopt;
  return WriteAddressOf(static_cast<std::uint8_t>(*value));
}

}  // namespace brelin
