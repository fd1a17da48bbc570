// The "Gain control" group: AGC fixed, the fixed gain and the two gain limits.
#include "panel/gain_group.h"

#include <QCheckBox>
#include <QSlider>
#include <cstdint>

#include "link/register_map.h"
#include "panel/dialog.h"
#include "panel/hex_field.h"

namespace brelin {
namespace {

// The camera knows only these two AGC bytes; of what it reports, bit 1 alone means fixed gain.
constexpr std::uint8_t kAgcFixed = 0x2B;
constexpr std::uint8_t kAgcAutomatic = 0x29;
constexpr std::uint8_t kAgcFixedBit = 0x02;
// Bit 8 of the fixed gain lives in bit 3 of the high register.
constexpr std::uint8_t kGainBit8 = 0x08;

}  // namespace

GainGroup::GainGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  dialog_.SetClickRule(1000, [this] {
    const bool fixed = dialog_.CheckBox(1000)->isChecked();
    dialog_.SetBoundCheck(1000, fixed ? 1 : 0);
    ShowMode(fixed);
    dialog_.slots().WriteSlot(AgcControl, fixed ? kAgcFixed : kAgcAutomatic);
  });
  dialog_.SetWriteAction(1002, [this](unsigned value) {
    // The high bit goes out even when the low byte failed: a register that answers still takes
    // its part of the new gain.
    dialog_.slots().WriteSlot(FixedGainLow, static_cast<std::uint8_t>(value & 0xFF));
    dialog_.slots().WriteSlot(FixedGainHigh, static_cast<std::uint8_t>((value >> 5) & kGainBit8));
  });
  dialog_.SetWriteAction(1005, [this](unsigned value) {
    dialog_.slots().WriteSlot(AgcLowerLimit, static_cast<std::uint8_t>(value));
  });
  dialog_.SetWriteAction(1007, [this](unsigned value) {
    dialog_.slots().WriteSlot(AgcUpperLimit, static_cast<std::uint8_t>(value));
  });
}

void GainGroup::ShowMode(bool fixed) {
  // With a fixed gain the limits mean nothing to the camera; without one, the gain means nothing.
  dialog_.SetEnabled(1002, fixed);
  dialog_.SetShown(1001, fixed);
  dialog_.SetEnabled(1005, !fixed);
  dialog_.SetShown(1004, !fixed);
  dialog_.SetEnabled(1007, !fixed);
  dialog_.SetShown(1006, !fixed);
}

void GainGroup::Display() {
  const RegisterSlots& slots = dialog_.slots();
  const bool fixed = (slots.GetSlot(AgcControl) & kAgcFixedBit) != 0;
  dialog_.CheckBox(1000)->setChecked(fixed);
  dialog_.SetBoundCheck(1000, fixed ? 1 : 0);
  ShowMode(fixed);

  const unsigned gain =
      slots.GetSlot(FixedGainLow) + (slots.GetSlot(FixedGainHigh) & kGainBit8) * 32u;
  dialog_.ShowHexField(1002, gain);
  dialog_.ShowHexField(1005, slots.GetSlot(AgcLowerLimit));
  // An upper limit outside the slider's range still shows its own digits in the field.
  dialog_.ShowHexField(1007, slots.GetSlot(AgcUpperLimit));
}

}  // namespace brelin
