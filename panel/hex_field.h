// Hex entry fields: one row per field with its slider, and the checks of the change rule.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "camera/operations.h"
#include "camera/settings.h"
#include "panel/control_ids.h"

namespace brelin {

// A hex entry field and the slider paired with it, from the field's layout row (Shows, layout.h):
// a field that shows a setting of the camera takes its digits and range from the setting's row; a
// released slider becomes the field's text with the field's digits.
struct HexFieldRow {
  int field;
  int slider = kNoId;
  const camera::Setting* setting = nullptr;  // null for the bus-address field
  camera::Basis basis = camera::Basis::kCache;
  // The list whose item chooses the setting written (the white-balance mode), with the setting
  // for each item; kNoId where `setting` is the one.
  int follows = kNoId;
  std::span<const camera::Setting* const> by_item{};
  int digits = 0;
  unsigned minimum = 0;
  unsigned maximum = 0;
  bool repaint = false;  // the field is repainted at once after a released slider's rule has run
};

// An AWB window slider: no hex field of its own, but a read-only field that shows its position,
// and a rule of the white-balance group that writes its two bits of the window register.
struct WindowSliderRow {
  int slider;
  int field;
  const camera::Setting* setting;  // awb-x, awb-y, awb-width, awb-height
};

// Every field of the layout that shows a setting, in layout order, then the bus-address field.
std::span<const HexFieldRow> HexFields();
std::span<const WindowSliderRow> WindowSliders();
const HexFieldRow* FindHexField(int field);
// The row whose field the slider is paired with; null for the AWB window sliders, whose rule is
// the white-balance group's own.
const HexFieldRow* FindHexFieldOfSlider(int slider);

// 0..15 for an ASCII hex digit (0-9, a-f, A-F); -1 for any other character, other Unicode
// digits included.
int HexDigitValue(QChar c);

// The low byte of the number a console text starts with in hex; a text that does not start with
// a hex digit gives 0.
std::uint8_t ConsoleByte(const QString& text);

// value as exactly `digits` lowercase hex digits ("%1.1x", "%2.2x", "%3.3x").
QString FormatHex(unsigned value, int digits);

// The value of a text of exactly `digits` ASCII hex digits (0-9, a-f, A-F), else nothing.
std::optional<unsigned> ParseHexText(const QString& text, int digits);

// The outcome of the change rule's checks on one text, before any control or camera is touched.
struct ChangeDecision {
  bool accepted = false;  // complete and hexadecimal
  unsigned value = 0;     // clamped into the field's range
  bool clamped = false;
};
ChangeDecision DecideChange(const HexFieldRow& row, const QString& text);

}  // namespace brelin
