// Hex entry fields: the change rule every numeric field runs, and the slider dispatch.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace brelin {

struct HexFieldRow {
  int field;
  int digits;
  unsigned minimum;
  unsigned maximum;
  int slider;  // kNoId: none
};

struct SliderRow {
  int slider;
  int field;
  int digits;            // of the text the released position becomes
  bool repaint = false;  // the field is repainted at once after its rule has run
};

std::span<const HexFieldRow> HexFields();
const HexFieldRow* FindHexField(int field);
std::span<const SliderRow> SliderDispatchTable();
const SliderRow* FindSlider(int slider);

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
