// The rows of the main dialog's layout: each control's place, tab stop and the setting it shows.
#include "panel/layout.h"

#include <algorithm>
#include <iterator>

namespace brelin {
namespace {

using camera::Id;
using K = ControlKind;
// One-letter names for the binding column keep each table row short. The values are single bits,
// so they combine with |.
constexpr unsigned O = kObject;
constexpr unsigned T = kText;
constexpr unsigned C = kCheck;
// 1 | 2 = 3: the dialog keeps both a control object and a bound text for such a row.
constexpr unsigned OT = kObject | kText;
constexpr camera::Basis Fresh = camera::Basis::kFreshOrCache;

// A hex entry field showing `id`, paired with `slider`. The day/night and brightness fields read
// their register afresh before each write (Fresh); the others take the other bits from the cache.
constexpr Shows Field(Id id, int slider, camera::Basis basis = camera::Basis::kCache) {
  // The members not named here keep the defaults of Shows: no followed list, an empty by_item and
  // no immediate repaint. The address taken must be that of a setting with static storage, since
  // it ends up in a constexpr table.
  return {.setting = &camera::Get(id), .slider = slider, .basis = basis};
}

// A drop-down list choosing `id`.
constexpr Shows List(Id id) { return {.setting = &camera::Get(id)}; }

// The gain setting that owns `slot` (wb-red-1 .. wb-blue-3).
constexpr const camera::Setting* GainSetting(int slot) {
  // A linear search in which the first match wins. The test of the kind passes over a setting that
  // has the same slot number but is not a number, because a gain field can show only a number.
  for (const camera::Setting& setting : camera::kSettings) {
    if (setting.kind == camera::Kind::kNumber && setting.slot == slot) return &setting;
  }
  // Null when no number setting has the slot. Inside the by_item of a row that names a setting,
  // FieldsAndListsAreComplete turns such a null into a build error.
  return nullptr;
}

// The red or the blue gain setting of each white-balance mode, in the list's order: the pair
// that mode edits (camera::kWbGainSlots).
using ByMode = std::array<const camera::Setting*, std::size(camera::kWbGainSlots)>;
// The pointer to member picks which half of each slot pair is read, so one function builds both
// tables. The position in the result is the list's item number: entry 2 belongs to the third mode.
// The length comes from kWbGainSlots, so a pair added there lengthens both tables.
constexpr ByMode GainsByMode(int camera::GainPair::*side) {
  ByMode settings{};
  for (std::size_t item = 0; item < settings.size(); ++item) {
    // `.*side` reads the red or the blue slot number of this mode's pair, and GainSetting turns
    // that number into the setting that owns it.
    settings[item] = GainSetting(camera::kWbGainSlots[item].*side);
  }
  return settings;
}
// These two arrays need static storage: the by_item span of a gain row only points at the array
// handed to GainField and holds no copy. A temporary array passed there would be gone when the row
// is used.
constexpr ByMode kRedGains = GainsByMode(&camera::GainPair::red);
constexpr ByMode kBlueGains = GainsByMode(&camera::GainPair::blue);

// A gain field: the range and digits of the first pair (all pairs have the same), the setting of
// the mode's pair. Its field repaints at once after a released slider.
constexpr Shows GainField(const ByMode& gains, int slider) {
  // The basis is left at its default, so a gain write takes the bits it does not own from the
  // cache. `gains` becomes a span over the caller's array, indexed by the item chosen in
  // kWbModeCombo.
  return {.setting = gains[0],
          .slider = slider,
          .follows = kWbModeCombo,
          .by_item = gains,
          .repaint = true};
}

// Columns follow the members of ControlRow: ID, kind, text, x, y, width, height, binding, buddy,
// tab, shows. Labels, group boxes and the picture stop at the buddy and so keep kNoTab. Rows stand
// by group, not by tab: the Exit button is the last row but has tab 0. A new control with an ID
// needs a tab number too, and putting it in the middle means renumbering the ones after it.
// HexFields lists its fields in the order of these rows.
constexpr ControlRow kLayout[] = {
    // Gain control
    {kNoId, K::kGroupBox, "Gain control", 158, 11, 132, 107, kUnbound, kNoId},
    {kAgcFixedBox, K::kCheckBox, "AGC fixed", 167, 21, 48, 10, C, kNoId, 1},
    {kNoId, K::kLabel, "Fixed AGC Gain", 187, 37, 50, 8, kUnbound, kAgcGainField},
    {kAgcGainSlider, K::kSlider, "", 161, 47, 100, 15, O, kNoId, 2},
    {kAgcGainField, K::kEdit, "", 263, 47, 20, 14, OT, kNoId, 3,
     Field(Id::kAgcGain, kAgcGainSlider)},
    {kNoId, K::kLabel, "AGC Lower Limitation", 183, 64, 68, 8, kUnbound, kAgcLowerField},
    {kAgcLowerSlider, K::kSlider, "", 161, 73, 100, 15, O, kNoId, 4},
    {kAgcLowerField, K::kEdit, "", 263, 73, 20, 14, OT, kNoId, 5,
     Field(Id::kAgcLower, kAgcLowerSlider)},
    {kNoId, K::kLabel, "AGC Upper Limitation", 183, 89, 68, 8, kUnbound, kAgcUpperField},
    {kAgcUpperSlider, K::kSlider, "", 161, 98, 100, 15, O, kNoId, 6},
    {kAgcUpperField, K::kEdit, "", 263, 98, 20, 14, OT, kNoId, 7,
     Field(Id::kAgcUpper, kAgcUpperSlider)},
    // Shutter control
    {kNoId, K::kGroupBox, "Shutter control", 15, 11, 137, 68, kUnbound, kNoId},
    {kNoId, K::kLabel, "Shutter Selection", 22, 20, 56, 8, kUnbound, kShutterCombo},
    {kShutterCombo, K::kCombo, "", 20, 31, 66, 148, O, kNoId, 9, List(Id::kShutter)},
    {kNoId, K::kLabel, "Minimum Shutter", 95, 20, 54, 8, kUnbound, kShutterMinCombo},
    {kShutterMinCombo, K::kCombo, "", 93, 31, 53, 59, O, kNoId, 10, List(Id::kShutterMin)},
    {kNoId, K::kLabel, "Maxium Shutter", 51, 49, 51, 8, kUnbound, kShutterMaxField},
    {kShutterMaxSlider, K::kSlider, "", 21, 59, 100, 15, O, kNoId, 11},
    {kShutterMaxField, K::kEdit, "", 119, 59, 21, 14, OT, kNoId, 12,
     Field(Id::kShutterMax, kShutterMaxSlider)},
    // Backlight compensation
    {kNoId, K::kGroupBox, "Backlight compensation (BLC)", 14, 81, 140, 37, kUnbound, kNoId},
    {kBlcCombo, K::kCombo, "", 56, 96, 64, 81, O, kNoId, 13, List(Id::kBlc)},
    // Auto exposure target
    {kNoId, K::kGroupBox, "Auto Exposure Target Point (AEX)", 14, 121, 179, 48, kUnbound, kNoId},
    {kNoId, K::kLabel, "BLC=OFF:", 20, 135, 34, 8, kUnbound, kAexTargetField},
    {kAexTargetSlider, K::kSlider, "", 51, 131, 100, 15, O, kNoId, 14},
    {kAexTargetField, K::kEdit, "", 149, 131, 21, 14, OT, kNoId, 16,
     Field(Id::kAexTarget, kAexTargetSlider)},
    {kNoId, K::kLabel, "BLC=ON:", 20, 153, 31, 8, kUnbound, kAexTargetBlcField},
    {kAexTargetBlcSlider, K::kSlider, "", 51, 149, 100, 15, O, kNoId, 15},
    {kAexTargetBlcField, K::kEdit, "", 149, 150, 21, 14, OT, kNoId, 17,
     Field(Id::kAexTargetBlc, kAexTargetBlcSlider)},
    // Sharpness
    {kNoId, K::kGroupBox, "Sharpness", 14, 170, 210, 32, kUnbound, kNoId},
    {kNoId, K::kLabel, "Level\t", 20, 183, 19, 8, kUnbound, kSharpnessField},
    {kSharpnessSlider, K::kSlider, "", 40, 180, 104, 15, O, kNoId, 27},
    {kSharpnessField, K::kEdit, "", 142, 180, 19, 14, OT, kNoId, 28,
     Field(Id::kSharpness, kSharpnessSlider)},
    {kSharpnessDisableBox, K::kCheckBox, "Disable", 177, 182, 39, 10, C, kNoId, 26},
    // Day/night
    {kNoId, K::kGroupBox, "Day/night", 13, 203, 152, 101, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 19, 217, 21, 10, kUnbound, kDayNightCombo},
    {kDayNightCombo, K::kCombo, "", 41, 215, 97, 81, O, kNoId, 63, List(Id::kDayNight)},
    {kNoId, K::kLabel, "D->N", 17, 234, 22, 10, kUnbound, kD2nLevelField},
    {kD2nLevelSlider, K::kSlider, "", 39, 232, 100, 15, O, kNoId, 57},
    {kD2nLevelField, K::kEdit, "", 141, 232, 20, 14, OT, kNoId, 58,
     Field(Id::kD2nLevel, kD2nLevelSlider, Fresh)},
    {kNoId, K::kLabel, "N->D", 17, 253, 24, 10, kUnbound, kN2dLevelField},
    {kN2dLevelSlider, K::kSlider, "", 39, 250, 100, 15, O, kNoId, 59},
    {kN2dLevelField, K::kEdit, "", 141, 250, 20, 14, OT, kNoId, 60,
     Field(Id::kN2dLevel, kN2dLevelSlider, Fresh)},
    {kNoId, K::kLabel, "D->N delay", 18, 272, 40, 10, kUnbound, kD2nDelayField},
    {kD2nDelaySlider, K::kSlider, "", 56, 268, 83, 15, O, kNoId, 64},
    {kD2nDelayField, K::kEdit, "", 142, 268, 20, 14, OT, kNoId, 65,
     Field(Id::kD2nDelay, kD2nDelaySlider, Fresh)},
    {kNoId, K::kLabel, "N->D delay", 18, 290, 40, 10, kUnbound, kN2dDelayField},
    {kN2dDelaySlider, K::kSlider, "", 56, 286, 83, 15, O, kNoId, 61},
    {kN2dDelayField, K::kEdit, "", 141, 286, 20, 14, OT, kNoId, 62,
     Field(Id::kN2dDelay, kN2dDelaySlider, Fresh)},
    // Blemish correction
    {kNoId, K::kGroupBox, "Blemish Correction", 197, 121, 93, 48, kUnbound, kNoId},
    {kBlemishStartButton, K::kPushButton, "Start", 206, 131, 32, 14, kUnbound, kNoId, 29},
    {kBlemishResultField, K::kEditReadOnly, "", 243, 132, 40, 14, T, kNoId, 47},
    {kBlemishClearButton, K::kPushButton, "Clear All", 234, 149, 50, 14, kUnbound, kNoId, 33},
    // I2C console
    {kNoId, K::kGroupBox, "I2C Control", 175, 207, 114, 97, kUnbound, kNoId},
    {kNoId, K::kLabel, "Device addr.", 180, 222, 42, 8, kUnbound, kConsoleDeviceField},
    {kConsoleDeviceField, K::kEdit, "", 221, 219, 20, 14, OT, kNoId, 37},
    {kNoId, K::kLabel, "Register", 194, 242, 28, 8, kUnbound, kConsoleRegisterField},
    {kConsoleRegisterField, K::kEdit, "", 221, 239, 20, 14, OT, kNoId, 38},
    {kConsoleRegisterPlusButton, K::kPushButton, "+", 245, 239, 18, 14, kUnbound, kNoId, 40},
    {kConsoleRegisterMinusButton, K::kPushButton, "-", 267, 239, 18, 14, kUnbound, kNoId, 41},
    {kNoId, K::kLabel, "Data", 205, 261, 16, 8, kUnbound, kConsoleDataField},
    {kConsoleDataField, K::kEdit, "", 221, 259, 20, 14, OT, kNoId, 39},
    {kConsoleDataPlusButton, K::kPushButton, "+", 245, 259, 18, 14, kUnbound, kNoId, 42},
    {kConsoleDataMinusButton, K::kPushButton, "-", 267, 259, 18, 14, kUnbound, kNoId, 43},
    {kConsoleReadBox, K::kCheckBox, "Read", 194, 284, 33, 10, C, kNoId, 44},
    {kConsoleSendButton, K::kPushButton, "Send", 235, 282, 50, 14, kUnbound, kNoId, 45},
    // White balance
    {kNoId, K::kGroupBox, "White Balance control", 295, 11, 143, 215, kUnbound, kNoId},
    {kNoId, K::kLabel, "Mode", 303, 27, 18, 8, kUnbound, kWbModeCombo},
    {kWbModeCombo, K::kCombo, "", 326, 26, 83, 90, O, kNoId, 8, List(Id::kWb)},
    {kNoId, K::kLabel, "R-gain", 300, 50, 22, 8, kUnbound, kRedGainField},
    {kRedGainSlider, K::kSlider, "", 321, 47, 92, 15, O, kNoId, 51},
    {kRedGainField, K::kEdit, "", 410, 47, 20, 14, OT, kNoId, 52,
     GainField(kRedGains, kRedGainSlider)},
    {kNoId, K::kLabel, "B-gain", 301, 70, 19, 8, kUnbound, kBlueGainField},
    {kBlueGainSlider, K::kSlider, "", 321, 67, 92, 15, O, kNoId, 53},
    {kBlueGainField, K::kEdit, "", 410, 67, 20, 14, OT, kNoId, 54,
     GainField(kBlueGains, kBlueGainSlider)},
    {kPushToWhiteButton, K::kPushButton, "PUSH-TO-WHITE", 300, 89, 64, 14, kUnbound, kNoId, 55},
    {kPushToWhiteStatusField, K::kEditReadOnly, "", 367, 90, 66, 14, OT, kNoId, 56},
    {kNoId, K::kLabel, "AWB Window Weight Factor", 317, 112, 91, 8, kUnbound, kAwbWeightField},
    {kAwbWeightSlider, K::kSlider, "", 313, 120, 100, 15, O, kNoId, 19},
    {kAwbWeightField, K::kEdit, "", 410, 120, 20, 14, OT, kNoId, 24,
     Field(Id::kAwbWeight, kAwbWeightSlider)},
    {kNoId, K::kLabel, "Window X-Pos.", 306, 150, 49, 8, kUnbound, kAwbXField},
    {kAwbXSlider, K::kSlider, "", 354, 146, 58, 15, O, kNoId, 20},
    {kAwbXField, K::kEditReadOnly, "", 410, 146, 20, 14, T, kNoId, 25},
    {kNoId, K::kLabel, "Window Y-Pos.", 306, 170, 49, 8, kUnbound, kAwbYField},
    {kAwbYSlider, K::kSlider, "", 354, 166, 58, 15, O, kNoId, 21},
    {kAwbYField, K::kEditReadOnly, "", 410, 166, 20, 14, T, kNoId, 30},
    {kNoId, K::kLabel, "Window X-Size", 307, 188, 48, 8, kUnbound, kAwbWidthField},
    {kAwbWidthSlider, K::kSlider, "", 354, 185, 58, 15, O, kNoId, 22},
    {kAwbWidthField, K::kEditReadOnly, "", 410, 185, 20, 14, T, kNoId, 31},
    {kNoId, K::kLabel, "Window Y-Size", 307, 208, 48, 8, kUnbound, kAwbHeightField},
    {kAwbHeightSlider, K::kSlider, "", 354, 205, 58, 15, O, kNoId, 23},
    {kAwbHeightField, K::kEditReadOnly, "", 410, 204, 20, 14, T, kNoId, 32},
    // Analog output
    {kNoId, K::kGroupBox, "Analog output", 295, 228, 141, 29, kUnbound, kNoId},
    {kNoId, K::kLabel, "Brightness", 304, 241, 34, 10, kUnbound, kBrightnessField},
    {kBrightnessSlider, K::kSlider, "", 344, 238, 67, 15, O, kNoId, 66},
    {kBrightnessField, K::kEdit, "", 410, 238, 20, 14, OT, kNoId, 67,
     Field(Id::kBrightness, kBrightnessSlider, Fresh)},
    // Camera info
    {kNoId, K::kGroupBox, "Camera info", 445, 162, 60, 65, kUnbound, kNoId},
    {kNoId, K::kLabel, "Type", 449, 172, 17, 8, kUnbound, kCameraTypeField},
    {kCameraTypeField, K::kEditDoubleBorder, "", 449, 183, 47, 14, T, kNoId, 48},
    {kNoId, K::kLabel, "Software Version", 448, 199, 56, 8, kUnbound, kVersionField},
    {kVersionField, K::kEditDoubleBorder, "", 449, 210, 40, 14, T, kNoId, 36},
    // Outside any group
    {kConnectButton, K::kPushButton, "Connect", 451, 16, 50, 14, kUnbound, kNoId, 34},
    {kSaveButton, K::kPushButton, "SAVE", 451, 46, 50, 14, kUnbound, kNoId, 46},
    {kNoId, K::kLabel, "I2C Camera\rAddress", 442, 95, 41, 18, kUnbound, kBusAddressField},
    {kBusAddressField, K::kEditReadOnly, "", 487, 97, 21, 14, OT, kNoId, 50},
    {kSearchAddressButton, K::kPushButton, "Search I2C Address", 442, 114, 67, 14, kUnbound, kNoId,
     49},
    {kMirrorBox, K::kCheckBox, "Mirror", 245, 183, 35, 10, C, kNoId, 18},
    {kResetButton, K::kPushButton, "RESET", 451, 241, 50, 14, kUnbound, kNoId, 35},
    {kNoId, K::kPicture, "", 313, 261, 111, 30, kUnbound, kNoId},
    {kExitButton, K::kPushButton, "Exit", 451, 270, 50, 14, kUnbound, kNoId, 0},
};

// The number of rows with an ID, 68 with tabs 0 to 67. It is a template argument of the tab array,
// so it must be computable at compile time, and the array grows with the table.
constexpr int CountIdentified() {
  int n = 0;
  for (const ControlRow& row : kLayout) n += row.id != kNoId ? 1 : 0;
  return n;
}

// The rows' tab stops in order: every control with an ID has one place, and the places run from
// 0 without a gap.
constexpr std::array<int, CountIdentified()> OrderOfTabs() {
  std::array<int, CountIdentified()> order{};
  // kNoId marks a place as still free, which lets the loop below notice a second row claiming it.
  order.fill(kNoId);
  for (const ControlRow& row : kLayout) {
    if (row.id == kNoId) continue;
    // The range is tested before the place is read, so the index is valid. A row with an ID but no
    // tab has kNoTab, -1, and fails the first test. No separate search for gaps is needed: with 68
    // rows and 68 places, 68 different numbers within 0 to 67 fill them all.
    if (row.tab < 0 || row.tab >= static_cast<int>(order.size()) || order[row.tab] != kNoId) {
      // Reaching a throw while a constant is computed is a compile error, so a wrong tab number
      // stops the build here and nothing is thrown at run time.
      throw "every control with an ID is a tab stop exactly once";
    }
    // The array is indexed by place and holds IDs: the Exit button, with tab 0, goes to order[0],
    // and the AGC box, with tab 1, to order[1].
    order[row.tab] = row.id;
  }
  return order;
}
// Being constexpr forces OrderOfTabs to run during the build, and that is what makes its check
// take effect.
constexpr std::array<int, CountIdentified()> kTabOrderIds = OrderOfTabs();

// A control's number is its objectName and how tools find it: no two rows share one.
constexpr bool IdsAreUnique() {
  // Compares each pair of rows once. The quadratic cost falls on the build alone.
  for (std::size_t i = 0; i < std::size(kLayout); ++i) {
    for (std::size_t j = i + 1; j < std::size(kLayout); ++j) {
      // Rows with kNoId are exempt, since labels, group boxes and the picture all share it. Two
      // equal real IDs would also hide the later row from FindRow, which stops at the first match.
      if (kLayout[i].id != kNoId && kLayout[i].id == kLayout[j].id) return false;
    }
  }
  return true;
}
static_assert(IdsAreUnique(), "every control has a number of its own");

// Gives the first row with the ID, or null. kNoId is not a usable argument: it matches the first
// row without an ID, the "Gain control" group box, so callers compare with kNoId before they ask.
// The pointer goes into the static table and stays valid throughout the run.
constexpr const ControlRow* FindRow(int id) {
  for (const ControlRow& row : kLayout) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// False for an ID without a row as well as for a row of another kind, so one call covers both
// mistakes.
constexpr bool IsRowOfKind(int id, ControlKind kind) {
  const ControlRow* row = FindRow(id);
  return row != nullptr && row->kind == kind;
}

// A label names a control of the layout, a field's slider is a slider row, a list that a field
// follows is a list row.
constexpr bool ReferencesAreRows() {
  for (const ControlRow& row : kLayout) {
    // A label's buddy may be a control of any kind: most name a field, but "Mode" and "Shutter
    // Selection" name lists.
    if (row.buddy != kNoId && FindRow(row.buddy) == nullptr) return false;
    // The kind matters as well as the existence: a field that named itself or another field as its
    // slider would pass a plain search for the ID.
    if (row.shows.slider != kNoId && !IsRowOfKind(row.shows.slider, ControlKind::kSlider)) {
      return false;
    }
    // Applies to the two gain fields, which follow kWbModeCombo; the other rows leave `follows` at
    // kNoId and skip the test.
    if (row.shows.follows != kNoId && !IsRowOfKind(row.shows.follows, ControlKind::kCombo)) {
      return false;
    }
  }
  return true;
}
static_assert(ReferencesAreRows(), "every control a row names has a row of its own");

// Checks what code reading the rows takes for granted, such as CollectHexFields, which copies
// digits and range straight from the setting.
constexpr bool FieldsAndListsAreComplete() {
  for (const ControlRow& row : kLayout) {
    const Shows& shows = row.shows;
    // This test has to come before the next one, which skips rows without a setting: a list
    // without one is an error, while a console field or a button may have none.
    if (row.kind == ControlKind::kCombo && shows.setting == nullptr) return false;
    if (shows.setting == nullptr) continue;
    // The list's entries are the setting's items, so a setting without items would give an empty
    // list.
    if (row.kind == ControlKind::kCombo && shows.setting->items.empty()) return false;
    // Only a number has the digits and range that an entry field's text is checked against.
    if (row.kind == ControlKind::kEdit && shows.setting->kind != camera::Kind::kNumber)
      return false;
    // The span is empty except for the gain fields, so for other rows the loop does nothing.
    for (const camera::Setting* setting : shows.by_item) {
      // A gain field has a single HexFieldRow, with the digits and limits of the first mode's
      // setting, and DecideChange clamps with those whatever the mode. If one mode's setting had a
      // smaller maximum, a value too large for it would be accepted. The null test comes first so
      // that the comparisons never follow a null pointer.
      if (setting == nullptr || setting->digits != shows.setting->digits ||
          setting->minimum != shows.setting->minimum ||
          setting->maximum != shows.setting->maximum) {
        return false;
      }
    }
  }
  return true;
}
static_assert(FieldsAndListsAreComplete(),
              "every list chooses a setting with items, every field shows a number, and a field "
              "that follows a list has one range for all its settings");

}  // namespace

// A view of the static table, not a copy, so it can be kept and its rows pointed at.
std::span<const ControlRow> DialogLayout() { return kLayout; }

// The run-time entry to the same search the build checks use; it returns null for an unknown ID
// and has the same rule about kNoId.
const ControlRow* FindControlRow(int id) { return FindRow(id); }

// The index is the place in the order, so the first entry is the Exit button's ID.
std::span<const int> TabOrder() { return kTabOrderIds; }

const camera::Setting* ComboSetting(int combo_id) {
  const ControlRow* row = FindControlRow(combo_id);
  // The kind has to be tested because entry fields name a setting too: kAgcGainField has one but
  // gives null here. For a list the result is not null, as FieldsAndListsAreComplete ensures.
  return row != nullptr && row->kind == ControlKind::kCombo ? row->shows.setting : nullptr;
}

}  // namespace brelin
