// The main dialog's layout as data: every control's ID, kind, text, place, size and binding.
#pragma once

#include <array>
#include <span>

#include "camera/settings.h"
#include "panel/control_ids.h"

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

// The setting each drop-down list chooses; its items' texts are the list's, in their order.
constexpr const camera::Setting* ComboSetting(int combo_id) {
  switch (combo_id) {
    case kWbModeCombo:
      return &camera::Get(camera::Id::kWb);
    case kShutterCombo:
      return &camera::Get(camera::Id::kShutter);
    case kShutterMinCombo:
      return &camera::Get(camera::Id::kShutterMin);
    case kBlcCombo:
      return &camera::Get(camera::Id::kBlc);
    case kDayNightCombo:
      return &camera::Get(camera::Id::kDayNight);
    default:
      return nullptr;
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

}  // namespace brelin
