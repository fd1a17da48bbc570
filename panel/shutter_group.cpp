// Shutter selection, backlight compensation and mirror: what each choice enables and shows.
#include "panel/shutter_group.h"

#include <QCheckBox>

#include "camera/operations.h"
#include "camera/settings.h"
#include "panel/data_exchange.h"

namespace brelin {
namespace {

using camera::Basis;
using camera::CodeOf;
using camera::Get;
using camera::Id;
using camera::ItemIndex;
using Runs = DataExchange::ChoiceRuleRuns;

const camera::Setting& kShutter = Get(Id::kShutter);
// The list items of the two automatic shutters.
constexpr int kAutoLimited =
    ItemIndex(Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto-limited"));
constexpr int kAuto = ItemIndex(Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto"));
constexpr unsigned kBlcOff = CodeOf(Get(Id::kBlc), "off");

}  // namespace

ShutterGroup::ShutterGroup(DataExchange& panel) : panel_(panel) {
  // The data exchange writes the chosen shutter and BLC mode; their states are applied first.
  panel_.SetChoiceRule(kShutterCombo, Runs::kBeforeTheWrite,
                       [this](unsigned code) { ShowShutterChoice(ItemIndex(kShutter, code)); });
  panel_.SetChoiceRule(kBlcCombo, Runs::kBeforeTheWrite,
                       [this](unsigned code) { ShowBlcChoice(static_cast<int>(code)); });
  // The bits the mirror shares its byte with are other rules' business: the write keeps what they
  // wrote last (the cache).
  panel_.SetClickRule(kMirrorBox, [this] {
    const bool mirror = panel_.CheckBox(kMirrorBox)->isChecked();
    panel_.SetBoundCheck(kMirrorBox, mirror ? 1 : 0);
    camera::WriteSetting(panel_.slots(), Get(Id::kMirror), mirror ? 1 : 0, Basis::kCache);
  });
}

void ShutterGroup::ShowShutterChoice(int index) {
  // The minimum shutter matters to both automatic modes, the maximum only to the limited one.
  const bool automatic = index == kAutoLimited || index == kAuto;
  const bool limited = index == kAutoLimited;
  panel_.SetEnabled(kShutterMinCombo, automatic);
  panel_.SetEnabled(kShutterMaxField, limited);
  panel_.SetShown(kShutterMaxSlider, limited);
}

void ShutterGroup::ShowBlcChoice(int mode) {
  // The camera aims at one exposure target with backlight compensation off, the other with it on.
  const bool off = mode == static_cast<int>(kBlcOff);
  panel_.SetEnabled(kAexTargetField, off);
  panel_.SetShown(kAexTargetSlider, off);
  panel_.SetEnabled(kAexTargetBlcField, !off);
  panel_.SetShown(kAexTargetBlcSlider, !off);
}

void ShutterGroup::DisplaySelection() {
  ShowShutterChoice(ItemIndex(kShutter, camera::ValueIn(panel_.slots().cache(), kShutter)));
}

void ShutterGroup::DisplayLimits() {
  const RegisterSlots& slots = panel_.slots();
  panel_.CheckBox(kMirrorBox)->setChecked(camera::ValueIn(slots.cache(), Get(Id::kMirror)) != 0);
  // A mode without an item still counts as compensation on.
  ShowBlcChoice(static_cast<int>(camera::ValueIn(slots.cache(), Get(Id::kBlc))));
}

}  // namespace brelin
