// The table of the hex entry fields with their sliders, and the change rule's checks.
#include "panel/hex_field.h"

#include "link/camera_link.h"

namespace brelin {
namespace {

using camera::Id;

// The row of a field that shows `id`: the setting's digits and range, which the change rule
// clamps into and the slider covers.
constexpr HexFieldRow ShowsSetting(Id id, HexFieldRow row) {
  const camera::Setting& setting = camera::Get(id);
  row.setting = &setting;
  row.digits = setting.digits;
  row.minimum = setting.minimum;
  row.maximum = setting.maximum;
  return row;
}

constexpr HexFieldRow kHexFields[] = {
    ShowsSetting(Id::kAgcGain, {.field = kAgcGainField, .slider = kAgcGainSlider}),
    ShowsSetting(Id::kAgcLower, {.field = kAgcLowerField, .slider = kAgcLowerSlider}),
    ShowsSetting(Id::kAgcUpper, {.field = kAgcUpperField, .slider = kAgcUpperSlider}),
    ShowsSetting(Id::kShutterMax, {.field = kShutterMaxField, .slider = kShutterMaxSlider}),
    ShowsSetting(Id::kAexTarget, {.field = kAexTargetField, .slider = kAexTargetSlider}),
    ShowsSetting(Id::kAexTargetBlc, {.field = kAexTargetBlcField, .slider = kAexTargetBlcSlider}),
    ShowsSetting(Id::kAwbWeight, {.field = kAwbWeightField, .slider = kAwbWeightSlider}),
    // The two gain fields edit the gain pair of the current white-balance mode (wb-red-1 ..
    // wb-blue-3, all of one range); their fields repaint at once after a released slider.
    ShowsSetting(Id::kWbRed1, {.field = kRedGainField, .slider = kRedGainSlider, .repaint = true}),
    ShowsSetting(Id::kWbBlue1,
                 {.field = kBlueGainField, .slider = kBlueGainSlider, .repaint = true}),
    ShowsSetting(Id::kSharpness, {.field = kSharpnessField, .slider = kSharpnessSlider}),
    ShowsSetting(Id::kD2nLevel, {.field = kD2nLevelField, .slider = kD2nLevelSlider}),
    ShowsSetting(Id::kN2dLevel, {.field = kN2dLevelField, .slider = kN2dLevelSlider}),
    ShowsSetting(Id::kD2nDelay, {.field = kD2nDelayField, .slider = kD2nDelaySlider}),
    ShowsSetting(Id::kN2dDelay, {.field = kN2dDelayField, .slider = kN2dDelaySlider}),
    ShowsSetting(Id::kBrightness, {.field = kBrightnessField, .slider = kBrightnessSlider}),
    // No setting of the camera: the bus address the panel talks to, one the search may find.
    {.field = kBusAddressField, .digits = 2, .minimum = 0x00, .maximum = kLastProbeAddress},
};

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

std::span<const HexFieldRow> HexFields() { return kHexFields; }

const HexFieldRow* FindHexField(int field) {
  for (const HexFieldRow& row : kHexFields) {
    if (row.field == field) return &row;
  }
  return nullptr;
}

std::span<const WindowSliderRow> WindowSliders() { return kWindowSliders; }

const HexFieldRow* FindHexFieldOfSlider(int slider) {
  if (slider == kNoId) return nullptr;
  for (const HexFieldRow& row : kHexFields) {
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
