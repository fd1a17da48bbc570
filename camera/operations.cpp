// Camera operations over the named settings, through the slot operations of the register map.
#include "camera/operations.h"

#include <cstdio>
#include <string>

namespace brelin::camera {
namespace {

// The byte of the setting's slot that supplies the bits it does not own; false when a fresh read
// was required and failed.
bool CurrentByte(RegisterSlots& slots, const Setting& setting, Basis basis, std::uint8_t& byte) {
  byte = slots.GetSlot(setting.slot);
  switch (basis) {
    case Basis::kCache:
      return true;
    case Basis::kFreshOrCache: {
      std::uint8_t fresh = 0;
      // A failed read has been reported; the last known byte supplies the bits then, never the
      // placeholder the failed read left.
      if (slots.ReadSlot(setting.slot, fresh) == 0) byte = fresh;
      return true;
    }
    case Basis::kFresh: {
      if (!SharesByte(setting)) return true;
      std::uint8_t fresh = 0;
      if (slots.ReadSlot(setting.slot, fresh) != 0) return false;
      byte = fresh;
      return true;
    }
  }
  return true;
}

// The bytes a tool's write keeps its other bits from: a fresh read of each slot of which the
// setting owns only some bits (none for a setting that owns whole bytes); false when one failed.
bool FreshBytes(RegisterSlots& slots, const Setting& setting, std::uint8_t& byte,
                std::uint8_t& second) {
  byte = slots.GetSlot(setting.slot);
  second = setting.second_slot == kNoSlot ? 0 : slots.GetSlot(setting.second_slot);
  if (OwnedBits(setting) != 0xFF && slots.ReadSlot(setting.slot, byte) != 0) return false;
  if (setting.second_slot != kNoSlot && OwnedSecondBits(setting) != 0xFF &&
      slots.ReadSlot(setting.second_slot, second) != 0) {
    return false;
  }
  return true;
}

}  // namespace

std::uint8_t ReadSetting(RegisterSlots& slots, const Setting& setting, unsigned& value) {
  std::uint8_t byte = 0;
  if (slots.ReadSlot(setting.slot, byte) != 0) return 1;
  std::uint8_t second = 0;
  // Only the fixed gain spreads its value over two registers; the second sharpness copy is
  // written, never shown.
  if (setting.rule == Rule::kFixedGain && slots.ReadSlot(setting.second_slot, second) != 0) {
    return 1;
  }
  value = Decode(setting, byte, second);
  return 0;
}

std::uint8_t WriteSetting(RegisterSlots& slots, const Setting& setting, unsigned value,
                          Basis basis) {
  if (setting.rule == Rule::kReadOnly) {
    slots.link().ShowMessage(std::string(setting.name) + " is read-only");
    return 1;
  }
  if (!IsValid(setting, value)) {
    // No caller that parses or clamps its values gets here; one that does not hears of it before
    // anything reaches the camera.
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", value);
    slots.link().ShowMessage(
        std::string(setting.name) + ": " + number +
        (setting.kind == Kind::kNumber ? " is out of range " : " is none of ") +
        AcceptedValues(setting));
    return 1;
  }
  std::uint8_t current = 0;
  Composed writes;
  if (basis == Basis::kFresh) {
    // A tool keeps every bit the setting does not own as the camera holds it now.
    std::uint8_t second = 0;
    if (!FreshBytes(slots, setting, current, second)) return 1;
    writes = ComposeKeeping(setting, value, current, second);
  } else {
    if (!CurrentByte(slots, setting, basis, current)) return 1;
    writes = Compose(setting, value, current);
  }
  std::uint8_t result = 0;
  for (const SlotWrite& write : writes) {
    // The second register still takes its part when the first failed: each that answers holds
    // its share of the new value.
    if (slots.WriteSlot(write.slot, write.byte) != 0) result = 1;
  }
  return result;
}

namespace {
std::uint8_t SystemCommand(CameraLink& link, std::uint8_t command) {
  if (link.WriteCameraRegister(kTargetByte, kSystemCommandRegister, command) != 0) return 1;
  link.Pause(kSystemCommandMs);
  return 0;
}
}  // namespace

std::uint8_t SaveSettings(CameraLink& link) { return SystemCommand(link, kSaveSettingsCommand); }

std::uint8_t LoadDefaultSettings(CameraLink& link) {
  return SystemCommand(link, kLoadDefaultsCommand);
}

BlemishResult DecodeBlemishResult(std::uint8_t byte) {
  return {.ok = (byte & kBlemishStatusBits) == 0,
          .count = static_cast<unsigned>(byte >> kBlemishCountShift)};
}

CommandRun StartBlemishCorrection(RegisterSlots& slots, std::uint8_t& result) {
  if (slots.WriteSlot(BlemishCommand, kBlemishStartCommand) != 0) return CommandRun::kNotStarted;
  slots.link().Pause(kBlemishRunMs);
  std::uint8_t byte = 0;
  if (slots.ReadSlot(BlemishCommand, byte) != 0) return CommandRun::kNoResult;
  result = byte;
  return CommandRun::kDone;
}

std::uint8_t ClearBlemishes(RegisterSlots& slots) {
  return slots.WriteSlot(BlemishCommand, kBlemishClearAllCommand);
}

CommandRun PushToWhite(RegisterSlots& slots, Basis basis, const std::function<void(int)>& step,
                       PushToWhiteGains& gains) {
  const Setting& wb = Get(Id::kWb);
  std::uint8_t current = 0;
  if (!CurrentByte(slots, wb, basis, current)) return CommandRun::kNotStarted;
  // The start code has no item, so it is composed here rather than through WriteSetting.
  const std::uint8_t started =
      slots.WriteSlot(wb.slot, Compose(wb, kWbPushToWhiteStartCode, current).writes[0].byte);
  if (started != 0 && basis == Basis::kFresh) return CommandRun::kNotStarted;
  for (int remaining = kPushToWhiteSteps - 1; remaining >= 0; --remaining) {
    if (step) step(remaining);
    slots.link().Pause(kPushToWhiteStepMs);
  }
  CommandRun result = CommandRun::kDone;
  auto read_gain = [&slots, &result](int slot, std::uint8_t& gain) {
    if (slots.ReadSlot(slot, gain) != 0) {
      gain = slots.GetSlot(slot);
      result = CommandRun::kNoResult;
    }
  };
  read_gain(kPushToWhiteGains.red, gains.red);
  read_gain(kPushToWhiteGains.blue, gains.blue);
  return result;
}

std::optional<std::uint8_t> FindBusAddress(CameraLink& link) {
  for (unsigned candidate = 0; candidate <= kLastProbeAddress; candidate += 2) {
    const auto address = static_cast<std::uint8_t>(candidate);
    if (link.ProbeAddress(address)) return address;
  }
  return std::nullopt;
}

}  // namespace brelin::camera
