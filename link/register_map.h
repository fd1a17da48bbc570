// The camera's register map, the register cache and the slot operations over them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "link/bus_address.h"
#include "link/camera_link.h"

namespace brelin {

// Cache slots, one per row of the register map; and the number under which GetSlot shows the
// bus address, which the link keeps.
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
// The numbers GetSlot answers for: the map's rows and the bus address.
inline constexpr int kCacheSlots = 34;

struct RegisterDescriptor {
  std::int32_t slot;
  // The register's name in the code, the same as its slot's ("AgcUpperLimit"); brelin-ctl's dump
  // and messages show it.
  std::string_view name;
  std::uint8_t register_address;
  std::uint8_t default_value;
  std::uint8_t readable;
  std::uint8_t writable;
};

// The camera's 33 mapped registers, one row per cache slot, in slot order.
inline constexpr std::array<RegisterDescriptor, kMapRows> kRegisterMap = {{
    {.slot = CameraIdent,
     .name = "CameraIdent",
     .register_address = 0x01,
     .default_value = 0x00,
     .readable = 1,
     .writable = 0},
    {.slot = AgcControl,
     .name = "AgcControl",
     .register_address = 0x02,
     .default_value = 0x29,
     .readable = 1,
     .writable = 1},
    {.slot = FixedGainLow,
     .name = "FixedGainLow",
     .register_address = 0x1D,
     .default_value = 0x05,
     .readable = 1,
     .writable = 1},
    {.slot = FixedGainHigh,
     .name = "FixedGainHigh",
     .register_address = 0x1E,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = ShutterWbMode,
     .name = "ShutterWbMode",
     .register_address = 0x04,
     .default_value = 0x78,
     .readable = 1,
     .writable = 1},
    {.slot = ShutterLimits,
     .name = "ShutterLimits",
     .register_address = 0x05,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = AexTargetBlcOff,
     .name = "AexTargetBlcOff",
     .register_address = 0x06,
     .default_value = 0x30,
     .readable = 1,
     .writable = 1},
    {.slot = AexTargetBlcOn,
     .name = "AexTargetBlcOn",
     .register_address = 0x09,
     .default_value = 0x40,
     .readable = 1,
     .writable = 1},
    {.slot = AgcUpperLimit,
     .name = "AgcUpperLimit",
     .register_address = 0x1B,
     .default_value = 0x85,
     .readable = 1,
     .writable = 1},
    {.slot = AgcLowerLimit,
     .name = "AgcLowerLimit",
     .register_address = 0x1C,
     .default_value = 0x32,
     .readable = 1,
     .writable = 1},
    {.slot = BlcMode,
     .name = "BlcMode",
     .register_address = 0x13,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = CameraAddress,
     .name = "CameraAddress",
     .register_address = 0x31,
     .default_value = 0x70,
     .readable = 1,
     .writable = 1},
    {.slot = AwbWindowWeight,
     .name = "AwbWindowWeight",
     .register_address = 0x33,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = AwbWindowGeometry,
     .name = "AwbWindowGeometry",
     .register_address = 0x34,
     .default_value = 0x55,
     .readable = 1,
     .writable = 1},
    {.slot = SharpnessMode,
     .name = "SharpnessMode",
     .register_address = 0x7B,
     .default_value = 0xD0,
     .readable = 1,
     .writable = 1},
    {.slot = SharpnessLevelA,
     .name = "SharpnessLevelA",
     .register_address = 0x7C,
     .default_value = 0x17,
     .readable = 1,
     .writable = 1},
    {.slot = SharpnessLevelB,
     .name = "SharpnessLevelB",
     .register_address = 0x7E,
     .default_value = 0x17,
     .readable = 1,
     .writable = 1},
    {.slot = BlemishCommand,
     .name = "BlemishCommand",
     .register_address = 0x81,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = SystemCommand,
     .name = "SystemCommand",
     .register_address = 0xF0,
     .default_value = 0x00,
     .readable = 0,
     .writable = 1},
    {.slot = AuxFC,
     .name = "AuxFC",
     .register_address = 0xFC,
     .default_value = 0x00,
     .readable = 0,
     .writable = 1},
    {.slot = AuxFD,
     .name = "AuxFD",
     .register_address = 0xFD,
     .default_value = 0x00,
     .readable = 0,
     .writable = 1},
    {.slot = SoftwareVersion,
     .name = "SoftwareVersion",
     .register_address = 0xFF,
     .default_value = 0x00,
     .readable = 1,
     .writable = 0},
    {.slot = RedGain1,
     .name = "RedGain1",
     .register_address = 0x42,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = BlueGain1,
     .name = "BlueGain1",
     .register_address = 0x43,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = RedGain2,
     .name = "RedGain2",
     .register_address = 0x44,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = BlueGain2,
     .name = "BlueGain2",
     .register_address = 0x45,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = RedGain3,
     .name = "RedGain3",
     .register_address = 0x46,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = BlueGain3,
     .name = "BlueGain3",
     .register_address = 0x47,
     .default_value = 0x00,
     .readable = 1,
     .writable = 1},
    {.slot = DayNightMode,
     .name = "DayNightMode",
     .register_address = 0x60,
     .default_value = 0x03,
     .readable = 1,
     .writable = 1},
    {.slot = DayToNightLevel,
     .name = "DayToNightLevel",
     .register_address = 0x62,
     .default_value = 0x40,
     .readable = 1,
     .writable = 1},
    {.slot = NightToDayLevel,
     .name = "NightToDayLevel",
     .register_address = 0x63,
     .default_value = 0x1E,
     .readable = 1,
     .writable = 1},
    {.slot = DayNightDelays,
     .name = "DayNightDelays",
     .register_address = 0x64,
     .default_value = 0x55,
     .readable = 1,
     .writable = 1},
    {.slot = Brightness,
     .name = "Brightness",
     .register_address = 0x8B,
     .default_value = 0x10,
     .readable = 1,
     .writable = 1},
}};

// The pause after every successful WriteSlot or ReadSlot (and after a write to a row that cannot
// be written), and after each row of ReadAllSlots.
inline constexpr int kAfterSlotMs = 50;
inline constexpr int kReadAllRowMs = 2;

// The camera's command registers and their codes. Save and load-defaults go to the system
// command register directly, never through its slot; the blemish command goes through its slot
// and reads back its result (bits 3..0 the status, 0 for success; bits 7..4 a count).
inline constexpr std::uint8_t kSystemCommandRegister = kRegisterMap[SystemCommand].register_address;
inline constexpr std::uint8_t kSaveSettingsCommand = 1;
inline constexpr std::uint8_t kLoadDefaultsCommand = 2;
inline constexpr std::uint8_t kBlemishCommandRegister =
    kRegisterMap[BlemishCommand].register_address;
inline constexpr std::uint8_t kBlemishStartCommand = 1;
inline constexpr std::uint8_t kBlemishClearAllCommand = 2;
inline constexpr std::uint8_t kBlemishStatusBits = 0x0F;
inline constexpr int kBlemishCountShift = 4;
static_assert(kRegisterMap[CameraAddress].register_address == kCameraAddressRegister,
              "the address probe asks for the camera's address register");

// How long the camera needs for its commands before it answers again.
inline constexpr int kSystemCommandMs = 1500;
inline constexpr int kBlemishRunMs = 5000;
// Push-to-white: the camera measures for seven steps of a second each.
inline constexpr int kPushToWhiteSteps = 7;
inline constexpr int kPushToWhiteStepMs = 1000;

// The last value read from, or written towards, each mapped register, by slot; also the bytes of
// a camera as a full read found them (camera::RegisterBytes is this type).
using RegisterCache = std::array<std::uint8_t, kMapRows>;

// What ReadMappedRows returns when no row failed.
inline constexpr int kNoFailedRow = -1;

// Moves values between the cache and the camera. One object for the run, like the cache itself.
class RegisterSlots {
 public:
  RegisterSlots(CameraLink& link, RegisterCache& cache);

  // Every slot its row's default, and the link the default bus address.
  void LoadDefaultSlots();
  // 0 on success, 1 on failure (also for a slot outside 0..32). The cache takes the value either
  // way.
  std::uint8_t WriteSlot(int slot, std::uint8_t value);
  // 0 on success; a failed read leaves the cache alone.
  std::uint8_t ReadSlot(int slot, std::uint8_t& out);
  // The cached byte; for CameraBusAddress the link's bus address as it was given; 0xFF for any
  // other number outside 0..32.
  std::uint8_t GetSlot(int slot) const;
  // Reads every readable row in map order into the cache, with its pause after each row; stops
  // at the first failure and returns that row's slot (kNoFailedRow when all were read). It says
  // nothing: how a failure is worded is the caller's choice. `after_read` runs after each read
  // that succeeded, once its pause is over (a progress window counts them).
  int ReadMappedRows(const std::function<void()>& after_read = {});
  // ReadMappedRows for the panel's refresh: 0, or 1 after kReadAllFailedMessage.
  std::uint8_t ReadAllSlots();
  // Direct assignment of the link's bus address (start-up and the address search only).
  void SetBusAddress(std::uint8_t address);

  RegisterCache& cache() { return cache_; }
  const RegisterCache& cache() const { return cache_; }
  CameraLink& link() { return link_; }

 private:
  CameraLink& link_;
  RegisterCache& cache_;
};

inline constexpr const char* kReadAllFailedMessage =
    "Camera settings not correctly read, default values displayed";

}  // namespace brelin
