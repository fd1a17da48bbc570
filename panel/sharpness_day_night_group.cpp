// The "Sharpness", "Day/night" and "Analog output" groups.
#include "panel/sharpness_day_night_group.h"

#include <QCheckBox>
#include <QSlider>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/dialog.h"
#include "panel/hex_field.h"
#include "panel/layout.h"

namespace brelin {
namespace {

constexpr int kDisableBox = 1026;
constexpr int kLevelSlider = 1027;
constexpr int kLevelField = 1028;
constexpr int kDayNightCombo = 1063;
constexpr int kBrightnessSlider = 1066;
constexpr int kBrightnessField = 1067;

constexpr std::uint8_t kSharpeningOff = 0x03;
constexpr std::uint8_t kSharpeningOn = 0x00;

// The code written to the day/night register for each item of the mode list, in item order.
constexpr std::uint8_t kDayNightCodes[] = {0, 2, 1, 3};
static_assert(std::size(kDayNightCodes) == ComboItems(kDayNightCombo).size(),
              "one day/night code for every item of the mode list");
constexpr int kLastDayNightItem = static_cast<int>(std::size(kDayNightCodes)) - 1;
// The camera switches between day and night itself only in this mode; the thresholds and delays
// matter only then.
constexpr std::uint8_t kAutomaticCode = 3;

constexpr RegisterField kRegisterFields[] = {
    {1057, DayToNightLevel, 0, 8}, {1059, NightToDayLevel, 0, 8}, {1065, DayNightDelays, 0, 4},
    {1061, DayNightDelays, 4, 4},  {1067, Brightness, 0, 8},
};

// The switching controls of the automatic mode, slider and field, in the order they are set.
struct SwitchingControl {
  int slider;
  int field;
};
constexpr SwitchingControl kSwitchingControls[] = {
    {1003, 1057}, {1058, 1059}, {1064, 1065}, {1060, 1061}};

}  // namespace

SharpnessDayNightGroup::SharpnessDayNightGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  dialog_.SetClickRule(kDisableBox, [this] { SharpnessSwitched(); });
  dialog_.SetWriteAction(kLevelField, [this](unsigned value) {
    // The camera keeps the level twice; both copies always carry the same value.
    RegisterSlots& slots = dialog_.slots();
    slots.WriteSlot(SharpnessLevelA, static_cast<std::uint8_t>(value));
    slots.WriteSlot(SharpnessLevelB, static_cast<std::uint8_t>(value));
  });
  dialog_.SetCloseUpRule(kDayNightCombo, [this] { DayNightChanged(); });
  for (const RegisterField& row : kRegisterFields) {
    dialog_.SetWriteAction(row.field,
                           [this, row](unsigned value) { UpdateRegisterField(row, value); });
  }
}

void SharpnessDayNightGroup::SharpnessSwitched() {
  const bool off = dialog_.CheckBox(kDisableBox)->isChecked();
  // Kept so that a later push by any other rule leaves the box as the user set it.
  dialog_.SetBoundCheck(kDisableBox, off ? 1 : 0);
  ShowLevelControls(!off);
  dialog_.slots().WriteSlot(SharpnessMode, off ? kSharpeningOff : kSharpeningOn);
}

void SharpnessDayNightGroup::DayNightChanged() {
  const int selected = dialog_.Combo(kDayNightCombo)->currentIndex();
  if (selected < 0) return;
  const std::uint8_t code = kDayNightCodes[std::min(selected, kLastDayNightItem)];
  dialog_.slots().WriteSlot(DayNightMode, code);
  ShowAutomaticControls(code == kAutomaticCode);
}

void SharpnessDayNightGroup::UpdateRegisterField(const RegisterField& row, unsigned value) {
  RegisterSlots& slots = dialog_.slots();
  std::uint8_t present = 0;
  // The camera may have changed the other bits since the last refresh, so they are read again.
  // A failed read has been reported; the last known byte then supplies them, never the
  // placeholder the failed read left.
  if (slots.ReadSlot(row.slot, present) != 0) present = slots.GetSlot(row.slot);
  const unsigned mask = (((1u << row.width) - 1u) << row.shift) & 0xFFu;
  const unsigned updated = ((value << row.shift) & mask) | (present & ~mask & 0xFFu);
  slots.WriteSlot(row.slot, static_cast<std::uint8_t>(updated));
}

void SharpnessDayNightGroup::ShowLevelControls(bool shown) {
  dialog_.SetEnabled(kLevelField, shown);
  dialog_.SetShown(kLevelSlider, shown);
}

void SharpnessDayNightGroup::ShowAutomaticControls(bool shown) {
  for (const SwitchingControl& control : kSwitchingControls) {
    dialog_.SetShown(control.slider, shown);
    dialog_.SetEnabled(control.field, shown);
  }
}

void SharpnessDayNightGroup::Display() {
  const RegisterSlots& slots = dialog_.slots();
  dialog_.ShowHexField(kLevelField, slots.GetSlot(SharpnessLevelA));

  // Any other bits of the mode register are the camera's own; only the two low ones mean "off".
  const bool off = (slots.GetSlot(SharpnessMode) & kSharpeningOff) == kSharpeningOff;
  dialog_.CheckBox(kDisableBox)->setChecked(off);
  ShowLevelControls(!off);

  const std::uint8_t mode = slots.GetSlot(DayNightMode);
  const auto* code = std::find(std::begin(kDayNightCodes), std::end(kDayNightCodes), mode);
  dialog_.Combo(kDayNightCombo)
      ->setCurrentIndex(code == std::end(kDayNightCodes)
                            ? -1
                            : static_cast<int>(code - std::begin(kDayNightCodes)));
  ShowAutomaticControls(mode == kAutomaticCode);

  const std::uint8_t delays = slots.GetSlot(DayNightDelays);
  dialog_.ShowHexField(1057, slots.GetSlot(DayToNightLevel));
  dialog_.ShowHexField(1059, slots.GetSlot(NightToDayLevel));
  dialog_.ShowHexField(1065, delays & 0x0Fu);
  dialog_.ShowHexField(1061, delays >> 4u);

  dialog_.SetShown(kBrightnessSlider, true);
  dialog_.SetEnabled(kBrightnessField, true);
  dialog_.ShowHexField(kBrightnessField, slots.GetSlot(Brightness));
}

}  // namespace brelin
