// The "White Balance control" group: what each mode shows, its gains, push-to-white, the window.
#include "panel/white_balance_group.h"

#include <QLineEdit>
#include <QSlider>
#include <QString>
#include <algorithm>

#include "camera/operations.h"
#include "camera/settings.h"
#include "link/register_map.h"
#include "panel/data_exchange.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

using camera::Basis;
using camera::CodeOf;
using camera::GainPair;
using camera::Get;
using camera::Id;
using camera::kWbGainSlots;

const camera::Setting& kWb = Get(Id::kWb);
constexpr unsigned kAuto1Code = CodeOf(Get(Id::kWb), "auto1");
constexpr unsigned kAuto2Code = CodeOf(Get(Id::kWb), "auto2");
constexpr unsigned kPushToWhiteModeCode = CodeOf(Get(Id::kWb), "push-to-white");

}  // namespace

WhiteBalanceGroup::WhiteBalanceGroup(DataExchange& panel) : panel_(panel) {
  // The data exchange writes the chosen mode (keeping the mirror and the shutter code, as last
  // known) and each gain to the pair of the list's current item.
  panel_.SetChoiceRule(kWbModeCombo, DataExchange::ChoiceRuleRuns::kAfterTheWrite,
                       [this](unsigned code) { ModeChosen(code); });
  panel_.SetClickRule(kPushToWhiteButton, [this] { PushToWhite(); });
  for (const WindowSliderRow& window : WindowSliders()) {
    panel_.SetSliderRule(window.slider, [this, window](int position) {
      WindowReleased(window.field, *window.setting, position);
    });
  }
}

void WhiteBalanceGroup::ModeChosen(unsigned code) {
  ShowControlsFor(code);
  // In the automatic modes the camera chooses the gains itself; there is nothing to show.
  if (code == kAuto1Code || code == kAuto2Code) return;
  ShowGains(kWbGainSlots[camera::ItemIndex(kWb, code)]);
  panel_.Push();
}

void WhiteBalanceGroup::PushToWhite() {
  panel_.Pull();
  // The dialog is blocked while the camera measures; the repaint keeps the countdown visible.
  QLineEdit* status = panel_.Edit(kPushToWhiteStatusField);
  camera::PushToWhiteGains gains;
  camera::PushToWhite(
      panel_.slots(), Basis::kCache,
      [this, status](int remaining) {
        panel_.SetTextDirect(kPushToWhiteStatusField,
                             QStringLiteral("P2W = ACTIVE %1").arg(remaining));
        status->repaint();
      },
      gains);
  panel_.SetBoundText(kPushToWhiteStatusField, QStringLiteral("P2W = SET"));
  // A gain whose read failed has been reported, and is the last known one.
  panel_.ShowHexField(kRedGainField, gains.red);
  panel_.ShowHexField(kBlueGainField, gains.blue);
  panel_.Push();
}

void WhiteBalanceGroup::WindowReleased(int field, const camera::Setting& setting, int position) {
  const unsigned value = camera::Clamp(setting, static_cast<unsigned>(std::max(position, 0)));
  panel_.SetBoundText(field, FormatHex(value, setting.digits));
  panel_.Push();
  camera::WriteSetting(panel_.slots(), setting, value, Basis::kCache);
}

void WhiteBalanceGroup::ShowControlsFor(unsigned code) {
  const bool automatic = code == kAuto1Code || code == kAuto2Code;
  panel_.SetEnabled(kPushToWhiteButton, code == kPushToWhiteModeCode);
  panel_.SetShown(kRedGainSlider, !automatic);
  panel_.SetEnabled(kRedGainField, !automatic);
  panel_.SetShown(kBlueGainSlider, !automatic);
  panel_.SetEnabled(kBlueGainField, !automatic);
  // Only AUTO2 measures in a window the user places.
  const bool window = code == kAuto2Code;
  panel_.SetShown(kAwbWeightSlider, window);
  panel_.SetEnabled(kAwbWeightField, window);
  for (const WindowSliderRow& row : WindowSliders()) panel_.SetShown(row.slider, window);
}

void WhiteBalanceGroup::ShowGains(GainPair pair) {
  ShowGain(pair.red, kRedGainField);
  ShowGain(pair.blue, kBlueGainField);
}

void WhiteBalanceGroup::ShowGain(int slot, int field) {
  RegisterSlots& slots = panel_.slots();
  std::uint8_t value = 0;
  // A failed read has been reported; the controls then show the last known gain, not the
  // placeholder the failed read left behind.
  if (slots.ReadSlot(slot, value) != 0) value = slots.GetSlot(slot);
  panel_.ShowHexField(field, value);
}

void WhiteBalanceGroup::DisplayMode() {
  ShowControlsFor(camera::ValueIn(panel_.slots().cache(), kWb));
}

void WhiteBalanceGroup::DisplayGains() {
  RegisterSlots& slots = panel_.slots();
  // The camera leaves its measured white in the first pair, so that pair is shown also whenever
  // it reports a mode code without an item (the start code while measuring, or 7).
  const int item = camera::ItemIndex(kWb, camera::ValueIn(slots.cache(), kWb));
  ShowGains(item < 0 ? camera::kPushToWhiteGains : kWbGainSlots[item]);

  panel_.SetBoundText(kPushToWhiteStatusField, QStringLiteral("P2W = SET"));

  for (const WindowSliderRow& row : WindowSliders()) {
    const unsigned value = camera::ValueIn(slots.cache(), *row.setting);
    panel_.Slider(row.slider)
        ->setRange(static_cast<int>(row.setting->minimum), static_cast<int>(row.setting->maximum));
    panel_.SetSliderPosition(row.slider, static_cast<int>(value));
    panel_.SetBoundText(row.field, FormatHex(value, row.setting->digits));
  }
}

}  // namespace brelin
