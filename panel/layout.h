// The main dialog's layout as data: every control's ID, kind, text, place, size and binding.
#pragma once

#include <array>
#include <span>

namespace brelin {

enum class ControlKind {
  kGroupBox,
  kLabel,
  kCheckBox,
  kPushButton,
  kEdit,
  kEditReadOnly,
  kEditDoubleBorder,
  kCombo,
  kSlider,
  kPicture,
};

// What the dialog keeps for a control: a control object, a bound text, a bound check state.
enum Binding : unsigned {
  kUnbound = 0,
  kObject = 1,
  kText = 2,
  kCheck = 4,
};

inline constexpr int kNoId = -1;

struct ControlRow {
  int id;  // kNoId for labels, group boxes and the picture
  ControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
  unsigned binding;
  int buddy;  // for a label: the field it names, or kNoId
};

std::span<const ControlRow> DialogLayout();
const ControlRow* FindControlRow(int id);

// The order of creation, which is also the tab order.
std::span<const int> TabOrder();

// The items of each drop-down list, in the order they are added; constant so that the tables of
// codes behind the lists can be checked against them when compiling.
namespace combo_items {

inline constexpr const char* kWhiteBalanceItems[] = {
    "AUTO1", "AUTO2", "WB1:Indoor", "WB2:Fluorescentr", "WB3:Outdoor", "Push-to-White"};
// Item 7 writes shutter code 7, between 1/5000 and 1/20000: it reads "1/10000" so that the two
// codes 4 and 7 do not share one text.
inline constexpr const char* kShutterItems[] = {
    "1/50(1/60)", "1/120(1/100)FLK", "1/250",   "1/500",    "1/1000",       "1/2000", "1/5000",
    "1/10000",    "1/20000",         "1/50000", "1/100000", "Auto Limited", "Auto"};
inline constexpr const char* kMinimumShutterItems[] = {"1/50(1/60)", "1/100(1/120)"};
inline constexpr const char* kBlcItems[] = {"OFF", "ON: even", "ON: accent center",
                                            "ON: only center", "ON: user defined"};
inline constexpr const char* kDayNightItems[] = {"B/W without color burst", "B/W with color burst",
                                                 "Color", "Automatic"};

}  // namespace combo_items

constexpr std::span<const char* const> ComboItems(int combo_id) {
  switch (combo_id) {
    case 1008:
      return combo_items::kWhiteBalanceItems;
    case 1009:
      return combo_items::kShutterItems;
    case 1010:
      return combo_items::kMinimumShutterItems;
    case 1013:
      return combo_items::kBlcItems;
    case 1063:
      return combo_items::kDayNightItems;
    default:
      return {};
  }
}

inline constexpr int kDialogWidthDlu = 522;
inline constexpr int kDialogHeightDlu = 317;
inline constexpr int kAboutWidthDlu = 170;
inline constexpr int kAboutHeightDlu = 62;

inline constexpr const char* kDialogCaption = "Brelin controller R1.4";
inline constexpr const char* kAboutCaption = "About Brelin_Controller";
inline constexpr const char* kAboutFirstLine = "Brelin_Controller, Version 1.0";
inline constexpr const char* kAboutMenuItem = "&About Brelin_Controller...";
inline constexpr int kExitId = 2;

}  // namespace brelin
