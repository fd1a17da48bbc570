// The hex entry fields with their sliders, from the layout's rows, and the change rule's checks.
#include "panel/hex_field.h"

#include <vector>

#include "link/camera_link.h"
#include "panel/layout.h"

namespace brelin {
namespace {

using camera::Id;

// The fields of the layout that show a setting, each with the setting's digits and range, and the
// bus-address field, which shows no setting: the address the panel talks to, one the search may
// find.
std::vector<HexFieldRow> CollectHexFields() {
  std::vector<HexFieldRow> rows;
  for (const ControlRow& control : DialogLayout()) {
    const Shows& shows = control.shows;
    if (control.kind == ControlKind::kCombo || shows.setting == nullptr) continue;
    rows.push_back({.field = control.id,
                    .slider = shows.slider,
                    .setting = shows.setting,
                    .basis = shows.basis,
                    .follows = shows.follows,
                    .by_item = shows.by_item,
                    .digits = shows.setting->digits,
                    .minimum = shows.setting->minimum,
                    .maximum = shows.setting->maximum,
                    .repaint = shows.repaint});
  }
  rows.push_back(
      {.field = kBusAddressField, .digits = 2, .minimum = 0x00, .maximum = kLastProbeAddress});
  return rows;
}

const std::vector<HexFieldRow>& HexFieldTable() {
  static const std::vector<HexFieldRow> rows = CollectHexFields();
  return rows;
}

constexpr WindowSliderRow kWindowSliders[] = {
    {.slider = kAwbXSlider, .field = kAwbXField, .setting = &camera::Get(Id::kAwbX)},
    {.slider = kAwbYSlider, .field = kAwbYField, .setting = &camera::Get(Id::kAwbY)},
    {.slider = kAwbWidthSlider, .field = kAwbWidthField, .setting = &camera::Get(Id::kAwbWidth)},
    {.slider = kAwbHeightSlider, .field = kAwbHeightField, .setting = &camera::Get(Id::kAwbHeight)},
};

}  // namespace

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

std::uint8_t ConsoleByte(const QString& text) {
  unsigned value = 0;
  for (QChar c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) break;
    // Only the low byte counts, so the higher digits of a long text may fall away as they come.
    value = (value * 16 + static_cast<unsigned>(digit)) & 0xFF;
  }
  return static_cast<std::uint8_t>(value);
}

std::span<const HexFieldRow> HexFields() { return HexFieldTable(); }

const HexFieldRow* FindHexField(int field) {
  for (const HexFieldRow& row : HexFieldTable()) {
    if (row.field == field) return &row;
  }
  return nullptr;
}

std::span<const WindowSliderRow> WindowSliders() { return kWindowSliders; }

const HexFieldRow* FindHexFieldOfSlider(int slider) {
  if (slider == kNoId) return nullptr;
  for (const HexFieldRow& row : HexFieldTable()) {
    if (row.slider == slider) return &row;
  }
  return nullptr;
}

QString FormatHex(unsigned value, int digits) {
  return QString::number(value, 16).rightJustified(digits, u'0');
}

std::optional<unsigned> ParseHexText(const QString& text, int digits) {
  if (text.size() != digits) return std::nullopt;
  unsigned value = 0;
  for (QChar c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

ChangeDecision DecideChange(const HexFieldRow& row, const QString& text) {
  ChangeDecision decision;
  const std::optional<unsigned> value = ParseHexText(text, row.digits);
  if (!value) return decision;
  decision.accepted = true;
  decision.value = *value;
  if (*value > row.maximum) {
    decision.value = row.maximum;
    decision.clamped = true;
  } else if (*value < row.minimum) {
    decision.value = row.minimum;
    decision.clamped = true;
  }
  return decision;
}

}  // namespace brelin
