// The "Gain control" group: AGC fixed, the fixed gain and the two gain limits.
#include "panel/gain_group.h"

#include <QCheckBox>
#include <QSlider>
#include <cstdint>

#include "camera/operations.h"
#include "camera/settings.h"
#include "link/register_map.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

using camera::Basis;
using camera::Get;
using camera::Id;

}  // namespace

GainGroup::GainGroup(DataExchange& panel) : panel_(panel) {
  panel_.SetClickRule(kAgcFixedBox, [this] {
    const bool fixed = panel_.CheckBox(kAgcFixedBox)->isChecked();
    panel_.SetBoundCheck(kAgcFixedBox, fixed ? 1 : 0);
    ShowMode(fixed);
    camera::WriteSetting(panel_.slots(), Get(Id::kAgc), fixed ? 1 : 0, Basis::kCache);
  });
  // Both gain registers go out even when the low byte failed: a register that answers still
  // takes its part of the new gain.
  panel_.SetWriteAction(kAgcGainField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kAgcGain), value, Basis::kCache);
  });
  panel_.SetWriteAction(kAgcLowerField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kAgcLower), value, Basis::kCache);
  });
  panel_.SetWriteAction(kAgcUpperField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kAgcUpper), value, Basis::kCache);
  });
}

void GainGroup::ShowMode(bool fixed) {
  // With a fixed gain the limits mean nothing to the camera; without one, the gain means nothing.
  panel_.SetEnabled(kAgcGainField, fixed);
  panel_.SetShown(kAgcGainSlider, fixed);
  panel_.SetEnabled(kAgcLowerField, !fixed);
  panel_.SetShown(kAgcLowerSlider, !fixed);
  panel_.SetEnabled(kAgcUpperField, !fixed);
  panel_.SetShown(kAgcUpperSlider, !fixed);
}

void GainGroup::Display() {
  const RegisterSlots& slots = panel_.slots();
  const bool fixed = camera::ValueFromCache(slots, Get(Id::kAgc)) != 0;
  panel_.CheckBox(kAgcFixedBox)->setChecked(fixed);
  panel_.SetBoundCheck(kAgcFixedBox, fixed ? 1 : 0);
  ShowMode(fixed);

  panel_.ShowHexField(kAgcGainField, camera::ValueFromCache(slots, Get(Id::kAgcGain)));
  panel_.ShowHexField(kAgcLowerField, camera::ValueFromCache(slots, Get(Id::kAgcLower)));
  // An upper limit outside the slider's range still shows its own digits in the field.
  panel_.ShowHexField(kAgcUpperField, camera::ValueFromCache(slots, Get(Id::kAgcUpper)));
}

}  // namespace brelin
