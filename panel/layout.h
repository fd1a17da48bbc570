// The main dialog's layout as data: every control's ID, kind, text, place, size and binding.
#pragma once

#include <array>
#include <span>

#include "camera/operations.h"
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

// The setting a hex entry field or a drop-down list writes and shows (DataExchange does both for
// every row that names one). A field takes its digits and range from the setting's row and is
// paired with its slider; a list's items are the setting's, in their order.
struct Shows {
  const camera::Setting* setting = nullptr;
  int slider = kNoId;
  // Where a field's write takes the bits of the setting's byte it does not own.
  camera::Basis basis = camera::Basis::kCache;
  // A field whose setting follows the item of a drop-down list (the white-balance gains follow
  // the mode): the setting for each item, in the list's order; `setting` then gives only the
  // digits and the range, and the list's group shows the field.
  int follows = kNoId;
  std::span<const camera::Setting* const> by_item{};
  bool repaint = false;  // repainted at once after a released slider's rule has run
};

inline constexpr int kNoTab = -1;

struct ControlRow {
  int id;  // kNoId for labels, group boxes and the picture
  ControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
  unsigned binding;
  int buddy;         // for a label: the field it names, or kNoId
  int tab = kNoTab;  // a control's place in the tab order, which is also the order of creation
  Shows shows = {};
};

std::span<const ControlRow> DialogLayout();
const ControlRow* FindControlRow(int id);

// The controls' IDs in the order of creation, which is also the tab order.
std::span<const int> TabOrder();

// The setting a drop-down list chooses, from its layout row; null for an ID that is no list.
const camera::Setting* ComboSetting(int combo_id);

inline constexpr int kDialogWidthDlu = 522;
inline constexpr int kDialogHeightDlu = 317;
inline constexpr int kAboutWidthDlu = 170;
inline constexpr int kAboutHeightDlu = 62;

inline constexpr const char* kDialogCaption = "Brelin controller R1.4";
inline constexpr const char* kAboutCaption = "About Brelin_Controller";
inline constexpr const char* kAboutFirstLine = "Brelin_Controller, Version 1.0";
inline constexpr const char* kAboutMenuItem = "&About Brelin_Controller...";

}  // namespace brelin
