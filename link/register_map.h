// The camera's register map, the register cache and the slot operations over them.
#pragma once

#include <array>
#include <cstdint>

namespace brelin {

class CameraLink;

// Cache slots, one per row of the register map, plus the bus address.
enum Slot : int {
  CameraIdent = 0,
  AgcControl = 1,
  FixedGainLow = 2,
  FixedGainHigh = 3,
  ShutterWbMode = 4,
  ShutterLimits = 5,
  AexTargetBlcOff = 6,
  AexTargetBlcOn = 7,
  AgcUpperLimit = 8,
  AgcLowerLimit = 9,
  BlcMode = 10,
  CameraAddress = 11,
  AwbWindowWeight = 12,
  AwbWindowGeometry = 13,
  SharpnessMode = 14,
  SharpnessLevelA = 15,
  SharpnessLevelB = 16,
  BlemishCommand = 17,
  SystemCommand = 18,
  AuxFC = 19,
  AuxFD = 20,
  SoftwareVersion = 21,
  RedGain1 = 22,
  BlueGain1 = 23,
  RedGain2 = 24,
  BlueGain2 = 25,
  RedGain3 = 26,
  BlueGain3 = 27,
  DayNightMode = 28,
  DayToNightLevel = 29,
  NightToDayLevel = 30,
  DayNightDelays = 31,
  Brightness = 32,
  CameraBusAddress = 33,
};

inline constexpr int kMapRows = 33;
inline constexpr int kCacheSlots = 34;
inline constexpr std::uint8_t kDefaultBusAddress = 0x70;

struct RegisterDescriptor {
  std::int32_t slot;
  std::uint8_t register_address;
  std::uint8_t default_value;
  std::uint8_t readable;
  std::uint8_t writable;
};

extern const std::array<RegisterDescriptor, kMapRows> kRegisterMap;

// Slots 0..32 hold the last value read from, or written towards, each mapped register; slot 33 is
// the camera's 8-bit bus address.
struct RegisterCache {
  std::array<std::uint8_t, kCacheSlots> slots{};
};

// Moves values between the cache and the camera. One object for the run, like the cache itself.
class RegisterSlots {
 public:
  RegisterSlots(CameraLink& link, RegisterCache& cache);

  void LoadDefaultSlots();
  // 0 on success, 1 on failure (also for a slot outside 0..32). The cache takes the value either
  // way.
  std::uint8_t WriteSlot(int slot, std::uint8_t value);
  // 0 on success; a failed read leaves the cache alone.
  std::uint8_t ReadSlot(int slot, std::uint8_t& out);
  // The cached byte, 0xFF for a slot outside 0..33.
  std::uint8_t GetSlot(int slot) const;
  // Reads every readable row in map order; stops at the first failure with its message.
  std::uint8_t ReadAllSlots();
  // Direct assignment of the bus address (start-up and the address search only).
  void SetBusAddress(std::uint8_t address);

  RegisterCache& cache() { return cache_; }
  CameraLink& link() { return link_; }

 private:
  CameraLink& link_;
  RegisterCache& cache_;
};

inline constexpr const char* kReadAllFailedMessage =
    "Camera settings not correctly read, default values displayed";

}  // namespace brelin
