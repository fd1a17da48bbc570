// The tables of the hex entry fields and of the slider dispatch, and the change rule's checks.
#include "panel/hex_field.h"

#include "panel/layout.h"

namespace brelin {
namespace {

constexpr HexFieldRow kHexFields[] = {
    {1002, 3, 0x000, 0x1FF, 1001}, {1005, 2, 0x00, 0xFF, 1004}, {1007, 2, 0x62, 0x90, 1006},
    {1012, 2, 0x00, 0x32, 1011},   {1016, 2, 0x00, 0xFF, 1014}, {1017, 2, 0x00, 0xFF, 1015},
    {1024, 2, 0x00, 0x40, 1019},   {1048, 2, 0x00, 0xFF, 1036}, {1054, 2, 0x00, 0xFF, 1049},
    {1028, 2, 0x00, 0x1F, 1027},   {1057, 2, 0x62, 0x90, 1003}, {1059, 2, 0x62, 0x90, 1058},
    {1065, 1, 0x0, 0xF, 1064},     {1061, 1, 0x0, 0xF, 1060},   {1067, 2, 0x00, 0x1F, 1066},
    {1053, 2, 0x00, 0xFC, kNoId},
};

// The window sliders 1020..1023 pair with read-only fields and write the window register
// themselves; the white-balance group handles them.
constexpr SliderRow kSliders[] = {
    {1001, 1002, 3}, {1004, 1005, 2}, {1006, 1007, 2}, {1011, 1012, 2},       {1014, 1016, 2},
    {1015, 1017, 2}, {1019, 1024, 2}, {1027, 1028, 2}, {1036, 1048, 2, true}, {1049, 1054, 2, true},
    {1003, 1057, 2}, {1058, 1059, 2}, {1064, 1065, 1}, {1060, 1061, 1},       {1066, 1067, 2},
    {1020, 1025, 2}, {1021, 1030, 2}, {1022, 1031, 2}, {1023, 1032, 2},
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

std::span<const SliderRow> SliderDispatchTable() { return kSliders; }

const SliderRow* FindSlider(int slider) {
  for (const SliderRow& row : kSliders) {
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
