// Shutter selection and limits, the exposure targets, backlight compensation and mirror.
#include "panel/shutter_group.h"

#include <QCheckBox>
#include <QSlider>
#include <cstdint>

#include "camera/operations.h"
#include "camera/settings.h"
#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"
#include "panel/layout.h"

namespace brelin {
namespace {

using camera::Basis;
using camera::CodeOf;
using camera::Get;
using camera::Id;
using camera::ItemIndex;

const camera::Setting& kShutter = Get(Id::kShutter);
// The list items of the two automatic shutters.
constexpr int kAutoLimited =
    ItemIndex(Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto-limited"));
constexpr int kAuto = ItemIndex(Get(Id::kShutter), CodeOf(Get(Id::kShutter), "auto"));
constexpr unsigned kBlcOff = CodeOf(Get(Id::kBlc), "off");

// The code of the list's current item, or nothing while no item is chosen.
bool ChosenCode(DataExchange& panel, int combo, const camera::Setting& setting, unsigned& code) {
  const int index = panel.Combo(combo)->currentIndex();
  if (index < 0) return false;
  code = setting.items[static_cast<std::size_t>(index)].code;
  return true;
}

}  // namespace

ShutterGroup::ShutterGroup(DataExchange& panel) : panel_(panel) {
  // The bits the shutter, the limits and the mirror share their bytes with are other rules'
  // business: each write keeps what they wrote last (the cache).
  panel_.SetCloseUpRule(kShutterCombo, [this] {
    unsigned code = 0;
    if (!ChosenCode(panel_, kShutterCombo, kShutter, code)) return;
    ShowShutterChoice(panel_.Combo(kShutterCombo)->currentIndex());
    camera::WriteSetting(panel_.slots(), kShutter, code, Basis::kCache);
  });
  panel_.SetCloseUpRule(kShutterMinCombo, [this] {
    unsigned code = 0;
    if (!ChosenCode(panel_, kShutterMinCombo, Get(Id::kShutterMin), code)) return;
    camera::WriteSetting(panel_.slots(), Get(Id::kShutterMin), code, Basis::kCache);
  });
  panel_.SetWriteAction(kShutterMaxField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kShutterMax), value, Basis::kCache);
  });
  panel_.SetCloseUpRule(kBlcCombo, [this] {
    unsigned code = 0;
    if (!ChosenCode(panel_, kBlcCombo, Get(Id::kBlc), code)) return;
    ShowBlcChoice(static_cast<int>(code));
    camera::WriteSetting(panel_.slots(), Get(Id::kBlc), code, Basis::kCache);
  });
  panel_.SetWriteAction(kAexTargetField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kAexTarget), value, Basis::kCache);
  });
  panel_.SetWriteAction(kAexTargetBlcField, [this](unsigned value) {
    camera::WriteSetting(panel_.slots(), Get(Id::kAexTargetBlc), value, Basis::kCache);
  });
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
  const int index = ItemIndex(kShutter, camera::ValueFromCache(panel_.slots(), kShutter));
  panel_.Combo(kShutterCombo)->setCurrentIndex(index);
  ShowShutterChoice(index);
}

void ShutterGroup::DisplayLimits() {
  const RegisterSlots& slots = panel_.slots();
  panel_.CheckBox(kMirrorBox)->setChecked(camera::ValueFromCache(slots, Get(Id::kMirror)) != 0);

  panel_.ShowHexField(kShutterMaxField, camera::ValueFromCache(slots, Get(Id::kShutterMax)));
  const camera::Setting& minimum = Get(Id::kShutterMin);
  panel_.Combo(kShutterMinCombo)
      ->setCurrentIndex(ItemIndex(minimum, camera::ValueFromCache(slots, minimum)));

  panel_.ShowHexField(kAexTargetField, camera::ValueFromCache(slots, Get(Id::kAexTarget)));
  panel_.ShowHexField(kAexTargetBlcField, camera::ValueFromCache(slots, Get(Id::kAexTargetBlc)));

  // A mode without an item still counts as compensation on.
  const camera::Setting& blc = Get(Id::kBlc);
  const unsigned mode = camera::ValueFromCache(slots, blc);
  panel_.Combo(kBlcCombo)->setCurrentIndex(ItemIndex(blc, mode));
  ShowBlcChoice(static_cast<int>(mode));
}

}  // namespace brelin
