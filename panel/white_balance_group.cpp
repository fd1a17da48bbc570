// The "White Balance control" group: mode, gains, push-to-white, AWB weight and window.
#include "panel/white_balance_group.h"

#include <QLineEdit>
#include <QSlider>
#include <QString>
#include <algorithm>
#include <iterator>

#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/dialog.h"
#include "panel/hex_field.h"
#include "panel/layout.h"

namespace brelin {
namespace {

constexpr int kModeCombo = 1008;
constexpr int kRedSlider = 1036;
constexpr int kRedField = 1048;
constexpr int kBlueSlider = 1049;
constexpr int kBlueField = 1054;
constexpr int kPushToWhiteButton = 1055;
constexpr int kStatusField = 1056;
constexpr int kWeightSlider = 1019;
constexpr int kWeightField = 1024;

// The 3-bit mode code of each item of the mode list, in item order.
constexpr std::uint8_t kWbModeCodes[] = {0, 4, 1, 2, 3, 5};
// The gain pair each item edits. The two automatic modes and push-to-white share the first pair.
constexpr WbGainPair kWbGainSlots[] = {
    {RedGain1, BlueGain1}, {RedGain1, BlueGain1}, {RedGain1, BlueGain1},
    {RedGain2, BlueGain2}, {RedGain3, BlueGain3}, {RedGain1, BlueGain1},
};
static_assert(std::size(kWbModeCodes) == ComboItems(kModeCombo).size(),
              "one mode code for every item of the mode list");
static_assert(std::size(kWbGainSlots) == ComboItems(kModeCombo).size(),
              "one gain pair for every item of the mode list");
constexpr int kLastItem = static_cast<int>(std::size(kWbModeCodes)) - 1;

constexpr std::uint8_t kModeMask = 0x07;
constexpr std::uint8_t kAuto1Code = 0;
constexpr std::uint8_t kAuto2Code = 4;
constexpr std::uint8_t kPushToWhiteModeCode = 5;
// What the button writes to make the camera measure white; no item of the list carries it.
constexpr std::uint8_t kPushToWhiteStartCode = 6;
// The camera leaves its measured white in the first pair, so that pair is shown after the button,
// and also whenever the camera reports a mode code without an item (6 while measuring, or 7).
constexpr WbGainPair kPushToWhiteGains = {RedGain1, BlueGain1};
constexpr int kCountdownFrom = 6;
constexpr int kCountdownStepMs = 1000;

// Each slider's read-only display field is its row of the slider dispatch table.
struct WindowSlider {
  int slider;
  int shift;  // of the slider's two bits in the window register
};
constexpr WindowSlider kWindowSliders[] = {
    {1020, 6},  // X position
    {1021, 4},  // Y position
    {1022, 2},  // X size
    {1023, 0},  // Y size
};
constexpr int kWindowMaximum = 3;

// The item that carries `code`, or -1.
int ItemOfCode(std::uint8_t code) {
  const auto* it = std::find(std::begin(kWbModeCodes), std::end(kWbModeCodes), code);
  return it == std::end(kWbModeCodes) ? -1 : static_cast<int>(it - std::begin(kWbModeCodes));
}

}  // namespace

WhiteBalanceGroup::WhiteBalanceGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  dialog_.SetCloseUpRule(kModeCombo, [this] { ModeChanged(); });
  dialog_.SetWriteAction(kRedField, [this](unsigned value) { WriteGain(true, value); });
  dialog_.SetWriteAction(kBlueField, [this](unsigned value) { WriteGain(false, value); });
  dialog_.SetClickRule(kPushToWhiteButton, [this] { PushToWhite(); });
  dialog_.SetWriteAction(kWeightField, [this](unsigned value) {
    dialog_.slots().WriteSlot(AwbWindowWeight, static_cast<std::uint8_t>(value));
  });
  for (const WindowSlider& window : kWindowSliders) {
    dialog_.SetSliderRule(window.slider, [this, window](int position) {
      WindowReleased(FindSlider(window.slider)->field, window.shift, position);
    });
  }
}

void WhiteBalanceGroup::ModeChanged() {
  const int selected = dialog_.Combo(kModeCombo)->currentIndex();
  if (selected < 0) return;
  const int item = std::min(selected, kLastItem);
  const std::uint8_t code = kWbModeCodes[item];
  RegisterSlots& slots = dialog_.slots();
  // The upper bits hold the mirror and the shutter code; they stay as last known.
  slots.WriteSlot(ShutterWbMode,
                  static_cast<std::uint8_t>((slots.GetSlot(ShutterWbMode) & ~kModeMask) | code));
  ShowControlsFor(code);
  // In the automatic modes the camera chooses the gains itself; there is nothing to show.
  if (code == kAuto1Code || code == kAuto2Code) return;
  ShowGains(kWbGainSlots[item]);
  dialog_.Push();
}

void WhiteBalanceGroup::WriteGain(bool red, unsigned value) {
  // The gains follow the list's current item, also one chosen with the keyboard on a closed list.
  const int selected = dialog_.Combo(kModeCombo)->currentIndex();
  if (selected < 0) return;
  const WbGainPair pair = kWbGainSlots[std::min(selected, kLastItem)];
  dialog_.slots().WriteSlot(red ? pair.red : pair.blue, static_cast<std::uint8_t>(value));
}

void WhiteBalanceGroup::PushToWhite() {
  dialog_.Pull();
  RegisterSlots& slots = dialog_.slots();
  slots.WriteSlot(ShutterWbMode,
                  static_cast<std::uint8_t>((slots.GetSlot(ShutterWbMode) & ~kModeMask) |
                                            kPushToWhiteStartCode));
  // The dialog is blocked while the camera measures; the repaint keeps the countdown visible.
  QLineEdit* status = dialog_.Edit(kStatusField);
  for (int n = kCountdownFrom; n >= 0; --n) {
    dialog_.SetTextDirect(kStatusField, QStringLiteral("P2W = ACTIVE %1").arg(n));
    status->repaint();
    dialog_.link().Pause(kCountdownStepMs);
  }
  dialog_.SetBoundText(kStatusField, QStringLiteral("P2W = SET"));
  ShowGains(kPushToWhiteGains);
  dialog_.Push();
}

void WhiteBalanceGroup::WindowReleased(int field, int shift, int position) {
  const unsigned value = static_cast<unsigned>(std::clamp(position, 0, kWindowMaximum));
  dialog_.SetBoundText(field, FormatHex(value, 2));
  dialog_.Push();
  RegisterSlots& slots = dialog_.slots();
  const unsigned mask = static_cast<unsigned>(kWindowMaximum) << shift;
  const unsigned cached = slots.GetSlot(AwbWindowGeometry);
  slots.WriteSlot(AwbWindowGeometry,
                  static_cast<std::uint8_t>((cached & ~mask) | ((value << shift) & mask)));
}

void WhiteBalanceGroup::ShowControlsFor(std::uint8_t code) {
  const bool automatic = code == kAuto1Code || code == kAuto2Code;
  dialog_.SetEnabled(kPushToWhiteButton, code == kPushToWhiteModeCode);
  dialog_.SetShown(kRedSlider, !automatic);
  dialog_.SetEnabled(kRedField, !automatic);
  dialog_.SetShown(kBlueSlider, !automatic);
  dialog_.SetEnabled(kBlueField, !automatic);
  // Only AUTO2 measures in a window the user places.
  const bool window = code == kAuto2Code;
  dialog_.SetShown(kWeightSlider, window);
  dialog_.SetEnabled(kWeightField, window);
  for (const WindowSlider& row : kWindowSliders) dialog_.SetShown(row.slider, window);
}

void WhiteBalanceGroup::ShowGains(WbGainPair pair) {
  ShowGain(pair.red, kRedField);
  ShowGain(pair.blue, kBlueField);
}

void WhiteBalanceGroup::ShowGain(int slot, int field) {
  RegisterSlots& slots = dialog_.slots();
  std::uint8_t value = 0;
  // A failed read has been reported; the controls then show the last known gain, not the
  // placeholder the failed read left behind.
  if (slots.ReadSlot(slot, value) != 0) value = slots.GetSlot(slot);
  dialog_.ShowHexField(field, value);
}

void WhiteBalanceGroup::DisplayMode() {
  const std::uint8_t code = dialog_.slots().GetSlot(ShutterWbMode) & kModeMask;
  dialog_.Combo(kModeCombo)->setCurrentIndex(ItemOfCode(code));
  ShowControlsFor(code);
}

void WhiteBalanceGroup::DisplayGains() {
  RegisterSlots& slots = dialog_.slots();
  const int item = ItemOfCode(slots.GetSlot(ShutterWbMode) & kModeMask);
  ShowGains(item < 0 ? kPushToWhiteGains : kWbGainSlots[item]);

  dialog_.SetBoundText(kStatusField, QStringLiteral("P2W = SET"));

  const std::uint8_t weight = slots.GetSlot(AwbWindowWeight);
  dialog_.ShowHexField(kWeightField, weight);

  const std::uint8_t geometry = slots.GetSlot(AwbWindowGeometry);
  for (const WindowSlider& row : kWindowSliders) {
    const unsigned value = (geometry >> row.shift) & kWindowMaximum;
    dialog_.Slider(row.slider)->setRange(0, kWindowMaximum);
    dialog_.SetSliderPosition(row.slider, static_cast<int>(value));
    dialog_.SetBoundText(FindSlider(row.slider)->field, FormatHex(value, 2));
  }
}

}  // namespace brelin
