// The "Sharpness", "Day/night" and "Analog output" groups: what each mode enables and shows.
#include "panel/sharpness_day_night_group.h"

#include <QCheckBox>

#include "camera/operations.h"
#include "camera/settings.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

using camera::Get;
using camera::Id;

// The camera switches between day and night itself only in this mode; the thresholds and delays
// matter only then.
constexpr unsigned kAutomaticCode = camera::CodeOf(Get(Id::kDayNight), "auto");

// The switching controls of the automatic mode, slider and field, in the order they are set.
constexpr int kSwitchingFields[] = {kD2nLevelField, kN2dLevelField, kD2nDelayField, kN2dDelayField};

}  // namespace

SharpnessDayNightGroup::SharpnessDayNightGroup(DataExchange& panel) : panel_(panel) {
  panel_.SetClickRule(kSharpnessDisableBox, [this] { SharpnessSwitched(); });
  // The data exchange writes the chosen mode; the switching controls follow it.
  panel_.SetChoiceRule(kDayNightCombo, DataExchange::ChoiceRuleRuns::kAfterTheWrite,
                       [this](unsigned code) { ShowAutomaticControls(code == kAutomaticCode); });
}

void SharpnessDayNightGroup::SharpnessSwitched() {
  const bool off = panel_.CheckBox(kSharpnessDisableBox)->isChecked();
  // Kept so that a later push by any other rule leaves the box as the user set it.
  panel_.SetBoundCheck(kSharpnessDisableBox, off ? 1 : 0);
  ShowLevelControls(!off);
  camera::WriteSetting(panel_.slots(), Get(Id::kSharpening), off ? 0 : 1, camera::Basis::kCache);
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
  // Any other bits of the mode register are the camera's own; only the two low ones mean "off".
  const bool off = camera::ValueIn(slots.cache(), Get(Id::kSharpening)) == 0;
  panel_.CheckBox(kSharpnessDisableBox)->setChecked(off);
  ShowLevelControls(!off);

  ShowAutomaticControls(camera::ValueIn(slots.cache(), Get(Id::kDayNight)) == kAutomaticCode);

  panel_.SetShown(kBrightnessSlider, true);
  panel_.SetEnabled(kBrightnessField, true);
}

}  // namespace brelin
