// Shutter selection and limits, the exposure targets, backlight compensation and mirror.
#include "panel/shutter_group.h"

#include <QCheckBox>
#include <QSlider>
#include <cstdint>
#include <iterator>

#include "link/register_map.h"
#include "panel/combo_box.h"
#include "panel/dialog.h"
#include "panel/hex_field.h"
#include "panel/layout.h"

namespace brelin {
namespace {

// The 4-bit shutter code each item of the shutter list writes, by item index. The camera's codes
// 11, 12 and 13 have no item.
constexpr std::uint8_t kShutterCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15};
static_assert(std::size(kShutterCodes) == ComboItems(1009).size(),
              "one shutter code for each item of the shutter list");
constexpr int kAutoLimited = 11;
constexpr int kAuto = 12;

// ShutterWbMode: mirror, shutter code and white-balance mode share the byte.
constexpr std::uint8_t kMirrorBit = 0x80;
constexpr std::uint8_t kShutterCodeBits = 0x78;
constexpr int kShutterCodeShift = 3;
// ShutterLimits: the minimum shutter in bit 7, the maximum shutter below it.
constexpr std::uint8_t kMinimumShutterBit = 0x80;
constexpr std::uint8_t kMaximumShutterBits = 0x7F;

constexpr int kBlcItems = static_cast<int>(ComboItems(1013).size());

}  // namespace

ShutterGroup::ShutterGroup(CMyBrelin_ControllerDlg& dialog) : dialog_(dialog) {
  dialog_.SetCloseUpRule(1009, [this] {
    const int index = dialog_.Combo(1009)->currentIndex();
    if (index < 0) return;
    // The mirror and white-balance bits are other rules' business: keep what they wrote last.
    const std::uint8_t kept = dialog_.slots().GetSlot(ShutterWbMode) & ~kShutterCodeBits;
    ShowShutterChoice(index);
    dialog_.slots().WriteSlot(
        ShutterWbMode,
        static_cast<std::uint8_t>(kept | (kShutterCodes[index] << kShutterCodeShift)));
  });
  dialog_.SetCloseUpRule(1010, [this] {
    const int index = dialog_.Combo(1010)->currentIndex();
    if (index < 0) return;
    const std::uint8_t maximum = dialog_.slots().GetSlot(ShutterLimits) & kMaximumShutterBits;
    dialog_.slots().WriteSlot(ShutterLimits, index == 1 ? maximum | kMinimumShutterBit : maximum);
  });
  dialog_.SetWriteAction(1012, [this](unsigned value) {
    const std::uint8_t minimum = dialog_.slots().GetSlot(ShutterLimits) & kMinimumShutterBit;
    dialog_.slots().WriteSlot(ShutterLimits, static_cast<std::uint8_t>(minimum | value));
  });
  dialog_.SetCloseUpRule(1013, [this] {
    const int index = dialog_.Combo(1013)->currentIndex();
    if (index < 0) return;
    ShowBlcChoice(index);
    dialog_.slots().WriteSlot(BlcMode, static_cast<std::uint8_t>(index));
  });
  dialog_.SetWriteAction(1016, [this](unsigned value) {
    dialog_.slots().WriteSlot(AexTargetBlcOff, static_cast<std::uint8_t>(value));
  });
  dialog_.SetWriteAction(1017, [this](unsigned value) {
    dialog_.slots().WriteSlot(AexTargetBlcOn, static_cast<std::uint8_t>(value));
  });
  dialog_.SetClickRule(1018, [this] {
    const bool mirror = dialog_.CheckBox(1018)->isChecked();
    dialog_.SetBoundCheck(1018, mirror ? 1 : 0);
    const std::uint8_t kept = dialog_.slots().GetSlot(ShutterWbMode) & ~kMirrorBit;
    dialog_.slots().WriteSlot(ShutterWbMode, mirror ? kept | kMirrorBit : kept);
  });
}

void ShutterGroup::ShowShutterChoice(int index) {
  // The minimum shutter matters to both automatic modes, the maximum only to the limited one.
  const bool automatic = index == kAutoLimited || index == kAuto;
  const bool limited = index == kAutoLimited;
  dialog_.SetEnabled(1010, automatic);
  dialog_.SetEnabled(1012, limited);
  dialog_.SetShown(1011, limited);
}

void ShutterGroup::ShowBlcChoice(int mode) {
  // The camera aims at one exposure target with backlight compensation off, the other with it on.
  const bool off = mode == 0;
  dialog_.SetEnabled(1016, off);
  dialog_.SetShown(1014, off);
  dialog_.SetEnabled(1017, !off);
  dialog_.SetShown(1015, !off);
}

void ShutterGroup::DisplaySelection() {
  const int code = (dialog_.slots().GetSlot(ShutterWbMode) & kShutterCodeBits) >> kShutterCodeShift;
  int index = -1;
  for (int i = 0; i < static_cast<int>(std::size(kShutterCodes)); ++i) {
    if (kShutterCodes[i] == code) {
      index = i;
      break;
    }
  }
  dialog_.Combo(1009)->setCurrentIndex(index);
  ShowShutterChoice(index);
}

void ShutterGroup::DisplayLimits() {
  const RegisterSlots& slots = dialog_.slots();
  dialog_.CheckBox(1018)->setChecked((slots.GetSlot(ShutterWbMode) & kMirrorBit) != 0);

  const std::uint8_t limits = slots.GetSlot(ShutterLimits);
  dialog_.ShowHexField(1012, limits & kMaximumShutterBits);
  dialog_.Combo(1010)->setCurrentIndex((limits & kMinimumShutterBit) != 0 ? 1 : 0);

  dialog_.ShowHexField(1016, slots.GetSlot(AexTargetBlcOff));
  dialog_.ShowHexField(1017, slots.GetSlot(AexTargetBlcOn));

  // A mode without an item still counts as compensation on.
  const int blc = slots.GetSlot(BlcMode);
  dialog_.Combo(1013)->setCurrentIndex(blc < kBlcItems ? blc : -1);
  ShowBlcChoice(blc);
}

}  // namespace brelin
