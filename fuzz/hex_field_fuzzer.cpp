// Fuzzes the checks every hex entry field and every console field makes on its text, against a
// plain reading of the rules.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "panel/hex_field.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The rule in words: exactly `digits` characters, each one of 0-9, a-f, A-F (nothing else that
// Unicode counts as a digit).
std::optional<unsigned> Oracle(const QString& text, int digits) {
  if (text.size() != digits) return std::nullopt;
  unsigned value = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    unsigned digit = 0;
    if (u >= u'0' && u <= u'9') {
      digit = u - u'0';
    } else if (u >= u'a' && u <= u'f') {
      digit = 10 + (u - u'a');
    } else if (u >= u'A' && u <= u'F') {
      digit = 10 + (u - u'A');
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool IsAsciiHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The console's byte of a text: the hex number it starts with, of which only the low byte (its
// last two digits) counts; 0 when it does not start with a hex digit.
unsigned ConsoleOracle(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && IsAsciiHexDigit(text[end])) ++end;
  const qsizetype start = end > 2 ? end - 2 : 0;
  return end == 0 ? 0 : *Oracle(text.mid(start, end - start), static_cast<int>(end - start));
}

void CheckText(const QString& text) {
  // The console fields keep a text only when it is two hex digits; what they then send is its
  // value.
  const std::optional<unsigned> console = brelin::ParseHexText(text, 2);
  Require(console == Oracle(text, 2));
  Require(brelin::ConsoleByte(text) == ConsoleOracle(text));
  if (console) Require(brelin::ConsoleByte(text) == *console);
  for (int digits = 0; digits <= 4; ++digits) {
    Require(brelin::ParseHexText(text, digits) == Oracle(text, digits));
  }
  for (const brelin::HexFieldRow& row : brelin::HexFields()) {
    const brelin::ChangeDecision decision = brelin::DecideChange(row, text);
    const std::optional<unsigned> raw = Oracle(text, row.digits);
    Require(decision.accepted == raw.has_value());
    if (!decision.accepted) continue;
    Require(decision.value >= row.minimum && decision.value <= row.maximum);
    Require(decision.clamped == (*raw < row.minimum || *raw > row.maximum));
    if (!decision.clamped) Require(decision.value == *raw);
    // The clamp rewrite must itself be a text the rule accepts unchanged, or the field would
    // write a value it does not show.
    const QString rewrite = brelin::FormatHex(decision.value, row.digits);
    Require(rewrite.size() == row.digits && rewrite == rewrite.toLower());
    const brelin::ChangeDecision again = brelin::DecideChange(row, rewrite);
    Require(again.accepted && !again.clamped && again.value == decision.value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As typed or pasted: UTF-8 (malformed sequences turn into replacement characters).
  CheckText(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  // As UTF-16 code units, lone surrogates included, which no UTF-8 decoding produces.
  QString units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
  }
  CheckText(units);
  return 0;
}
