// The "Sharpness", "Day/night" and "Analog output" groups.
#include "panel/sharpness_day_night_group.h"

#include <QCheckBox>
#include <QSlider>
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "camera/operations.h"
#include "camera/settings.h"
#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

using camera::Basis;
using camera::CodeOf;
using camera::Get;
using camera::Id;

constexpr int kLastDayNightItem = static_cast<int>(std::size(camera::kDayNightItems)) - 1;
// The camera switches between day and night itself only in this mode; the thresholds and delays
// matter only then.
constexpr unsigned kAutomaticCode = CodeOf(Get(Id::kDayNight), "auto");

// The fields whose writes read their register first (UpdateRegisterField), with their settings.
struct RegisterField {
  int field;
  Id setting;
};
constexpr RegisterField kRegisterFields[] = {
    {.field = kD2nLevelField, .setting = Id::kD2nLevel},
    {.field = kN2dLevelField, .setting = Id::kN2dLevel},
    {.field = kD2nDelayField, .setting = Id::kD2nDelay},
    {.field = kN2dDelayField, .setting = Id::kN2dDelay},
    {.field = kBrightnessField, .setting = Id::kBrightness},
};

// The switching controls of the automatic mode, slider and field, in the order they are set.
constexpr int kSwitchingFields[] = {kD2nLevelField, kN2dLevelField, kD2nDelayField, kN2dDelayField};

}  // namespace

SharpnessDayNightGroup::SharpnessDayNightGroup(DataExchange& panel) : panel_(panel) {
  panel_.SetClickRule(kSharpnessDisableBox, [this] { SharpnessSwitched(); });
  // The camera keeps the level twice; both copies always carry the same value.
  panel_.SetWriteAction(kSharpnessField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kSharpness), value, Basis::kCache);
  });
  panel_.SetCloseUpRule(kDayNightCombo, [this] { DayNightChanged(); });
  for (const RegisterField& row : kRegisterFields) {
    panel_.SetWriteAction(row.field, [this, setting = row.setting](unsigned value) {
      UpdateRegisterField(Get(setting), value);
    });
  }
}

void SharpnessDayNightGroup::SharpnessSwitched() {
  const bool off = panel_.CheckBox(kSharpnessDisableBox)->isChecked();
  // Kept so that a later push by any other rule leaves the box as the user set it.
  panel_.SetBoundCheck(kSharpnessDisableBox, off ? 1 : 0);
  ShowLevelControls(!off);
  camera::WriteSetting(panel_.slots(), Get(Id::kSharpening), off ? 0 : 1, Basis::kCache);
}

void SharpnessDayNightGroup::DayNightChanged() {
  const int selected = panel_.Combo(kDayNightCombo)->currentIndex();
  if (selected < 0) return;
  const camera::Setting& day_night = Get(Id::kDayNight);
  const unsigned code =
      day_night.items[static_cast<std::size_t>(std::min(selected, kLastDayNightItem))].code;
  camera::WriteSetting(panel_.slots(), day_night, code, Basis::kCache);
  ShowAutomaticControls(code == kAutomaticCode);
}

void SharpnessDayNightGroup::UpdateRegisterField(const camera::Setting& setting, unsigned value) {
  // The camera may have changed the other bits since the last refresh, so they are read again.
  // A failed read has been reported; the last known byte then supplies them, never the
  // placeholder the failed read left.
  camera::WriteSetting(panel_.slots(), setting, value, Basis::kFreshOrCache);
}

void SharpnessDayNightGroup::ShowLevelControls(bool shown) {
  panel_.SetEnabled(kSharpnessField, shown);
  panel_.SetShown(kSharpnessSlider, shown);
}

void SharpnessDayNightGroup::ShowAutomaticControls(bool shown) {
  for (int field : kSwitchingFields) {
    panel_.SetShown(FindHexField(field)->slider, shown);
    panel_.SetEnabled(field, shown);
  }
}

void SharpnessDayNightGroup::Display() {
  const RegisterSlots& slots = panel_.slots();
  panel_.ShowHexField(kSharpnessField, camera::ValueFromCache(slots, Get(Id::kSharpness)));

  // Any other bits of the mode register are the camera's own; only the two low ones mean "off".
  const bool off = camera::ValueFromCache(slots, Get(Id::kSharpening)) == 0;
  panel_.CheckBox(kSharpnessDisableBox)->setChecked(off);
  ShowLevelControls(!off);

  const camera::Setting& day_night = Get(Id::kDayNight);
  const unsigned mode = camera::ValueFromCache(slots, day_night);
  panel_.Combo(kDayNightCombo)->setCurrentIndex(camera::ItemIndex(day_night, mode));
  ShowAutomaticControls(mode == kAutomaticCode);

  for (const RegisterField& row : kRegisterFields) {
    if (row.field == kBrightnessField) continue;
    panel_.ShowHexField(row.field, camera::ValueFromCache(slots, Get(row.setting)));
  }

  panel_.SetShown(kBrightnessSlider, true);
  panel_.SetEnabled(kBrightnessField, true);
  panel_.ShowHexField(kBrightnessField, camera::ValueFromCache(slots, Get(Id::kBrightness)));
}

}  // namespace brelin
