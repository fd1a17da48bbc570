// The register map's rows and the slot operations that keep the cache in line with the camera.
#include "link/register_map.h"

#include "link/camera_link.h"

namespace brelin {

constexpr std::array<RegisterDescriptor, kMapRows> kRegisterMap = {{
    {CameraIdent, 0x01, 0x00, 1, 0},     {AgcControl, 0x02, 0x29, 1, 1},
    {FixedGainLow, 0x1D, 0x05, 1, 1},    {FixedGainHigh, 0x1E, 0x00, 1, 1},
    {ShutterWbMode, 0x04, 0x78, 1, 1},   {ShutterLimits, 0x05, 0x00, 1, 1},
    {AexTargetBlcOff, 0x06, 0x30, 1, 1}, {AexTargetBlcOn, 0x09, 0x40, 1, 1},
    {AgcUpperLimit, 0x1B, 0x85, 1, 1},   {AgcLowerLimit, 0x1C, 0x32, 1, 1},
    {BlcMode, 0x13, 0x00, 1, 1},         {CameraAddress, 0x31, 0x70, 1, 1},
    {AwbWindowWeight, 0x33, 0x00, 1, 1}, {AwbWindowGeometry, 0x34, 0x55, 1, 1},
    {SharpnessMode, 0x7B, 0xD0, 1, 1},   {SharpnessLevelA, 0x7C, 0x17, 1, 1},
    {SharpnessLevelB, 0x7E, 0x17, 1, 1}, {BlemishCommand, 0x81, 0x00, 1, 1},
    {SystemCommand, 0xF0, 0x00, 0, 1},   {AuxFC, 0xFC, 0x00, 0, 1},
    {AuxFD, 0xFD, 0x00, 0, 1},           {SoftwareVersion, 0xFF, 0x00, 1, 0},
    {RedGain1, 0x42, 0x00, 1, 1},        {BlueGain1, 0x43, 0x00, 1, 1},
    {RedGain2, 0x44, 0x00, 1, 1},        {BlueGain2, 0x45, 0x00, 1, 1},
    {RedGain3, 0x46, 0x00, 1, 1},        {BlueGain3, 0x47, 0x00, 1, 1},
    {DayNightMode, 0x60, 0x03, 1, 1},    {DayToNightLevel, 0x62, 0x40, 1, 1},
    {NightToDayLevel, 0x63, 0x1E, 1, 1}, {DayNightDelays, 0x64, 0x55, 1, 1},
    {Brightness, 0x8B, 0x10, 1, 1},
}};

namespace {
constexpr bool RowsInSlotOrder() {
  for (int i = 0; i < kMapRows; ++i) {
    if (kRegisterMap[i].slot != i) return false;
  }
  return true;
}
bool InMap(int slot) { return slot >= 0 && slot < kMapRows; }
}  // namespace

static_assert(RowsInSlotOrder(), "each map row describes the slot of its own number");

RegisterSlots::RegisterSlots(CameraLink& link, RegisterCache& cache) : link_(link), cache_(cache) {}

void RegisterSlots::LoadDefaultSlots() {
  for (const RegisterDescriptor& row : kRegisterMap) cache_.slots[row.slot] = row.default_value;
  cache_.slots[CameraBusAddress] = kDefaultBusAddress;
}

std::uint8_t RegisterSlots::WriteSlot(int slot, std::uint8_t value) {
  if (!InMap(slot)) return 1;
  const RegisterDescriptor& row = kRegisterMap[slot];
  std::uint8_t result = 0;
  if (row.writable != 0) {
    result = link_.WriteCameraRegister(kTargetByte, row.register_address, value);
    if (result == 0) link_.Pause(50);
  } else {
    link_.Pause(50);
  }
  cache_.slots[slot] = value;
  return result;
}

std::uint8_t RegisterSlots::ReadSlot(int slot, std::uint8_t& out) {
  if (!InMap(slot)) return 1;
  const RegisterDescriptor& row = kRegisterMap[slot];
  if (row.readable != 0) {
    if (link_.ReadCameraRegister(kTargetByte, row.register_address, out) != 0) return 1;
  }
  link_.Pause(50);
  cache_.slots[slot] = out;
  return 0;
}

std::uint8_t RegisterSlots::GetSlot(int slot) const {
  if (slot < 0 || slot >= kCacheSlots) return 0xFF;
  return cache_.slots[slot];
}

std::uint8_t RegisterSlots::ReadAllSlots() {
  for (const RegisterDescriptor& row : kRegisterMap) {
    std::uint8_t value = 0;
    std::uint8_t failed = 0;
    if (row.readable != 0) {
      failed = link_.ReadCameraRegister(kTargetByte, row.register_address, value);
    }
    link_.Pause(2);
    if (failed != 0) {
      link_.ShowMessage(kReadAllFailedMessage);
      return 1;
    }
    cache_.slots[row.slot] = value;
  }
  return 0;
}

void RegisterSlots::SetBusAddress(std::uint8_t address) {
  cache_.slots[CameraBusAddress] = address;
}

}  // namespace brelin
