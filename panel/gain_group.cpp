// The "Gain control" group: AGC fixed, and which of the fixed gain and the two limits apply.
#include "panel/gain_group.h"

#include <QCheckBox>

#include "camera/operations.h"
#include "camera/settings.h"
#include "panel/data_exchange.h"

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
  const bool fixed = camera::ValueIn(panel_.slots().cache(), Get(Id::kAgc)) != 0;
  panel_.CheckBox(kAgcFixedBox)->setChecked(fixed);
  panel_.SetBoundCheck(kAgcFixedBox, fixed ? 1 : 0);
  ShowMode(fixed);
}

}  // namespace brelin
