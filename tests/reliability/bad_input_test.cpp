// Typed and pasted text of every length and character class into every hex entry field and
// console field: whatever the field shows on the way, nothing reaches the camera that the field's
// rule did not accept, and nothing crashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "panel/hex_field.h"
#include "panel/layout.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

using ::testing::IsEmpty;

// Exactly `digits` characters, each 0-9, a-f or A-F: the only texts a hex field may act on.
std::optional<unsigned> AsciiHex(const QString& text, int digits) {
  if (text.size() != digits) return std::nullopt;
  unsigned value = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      value = value * 16 + (u - u'0');
    } else if (u >= u'a' && u <= u'f') {
      value = value * 16 + (u - u'a' + 10);
    } else if (u >= u'A' && u <= u'F') {
      value = value * 16 + (u - u'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// Which bits of which register a field's write action carries its value v in.
struct WrittenBits {
  std::uint8_t reg;
  unsigned (*bits)(unsigned v);
  std::uint8_t mask;
};
unsigned Whole(unsigned v) { return v; }
unsigned LowByte(unsigned v) { return v & 0xFF; }
unsigned GainBit8(unsigned v) { return (v >> 5) & 0x08; }
unsigned HighNibble(unsigned v) { return v << 4; }

// The camera starts in AUTO1, whose gains are the first pair (0x42, 0x43).
const std::map<int, std::vector<WrittenBits>> kWrites = {
    {kAgcGainField, {{0x1D, LowByte, 0xFF}, {0x1E, GainBit8, 0xFF}}},
    {kAgcLowerField, {{0x1C, Whole, 0xFF}}},
    {kAgcUpperField, {{0x1B, Whole, 0xFF}}},
    {kShutterMaxField, {{0x05, Whole, 0x7F}}},
    {kAexTargetField, {{0x06, Whole, 0xFF}}},
    {kAexTargetBlcField, {{0x09, Whole, 0xFF}}},
    {kAwbWeightField, {{0x33, Whole, 0xFF}}},
    {kRedGainField, {{0x42, Whole, 0xFF}}},
    {kBlueGainField, {{0x43, Whole, 0xFF}}},
    {kSharpnessField, {{0x7C, Whole, 0xFF}, {0x7E, Whole, 0xFF}}},
    {kD2nLevelField, {{0x62, Whole, 0xFF}}},
    {kN2dLevelField, {{0x63, Whole, 0xFF}}},
    {kD2nDelayField, {{0x64, Whole, 0x0F}}},
    {kN2dDelayField, {{0x64, HighNibble, 0xF0}}},
    {kBrightnessField, {{0x8B, Whole, 0xFF}}},
    {kBusAddressField, {{0x31, Whole, 0xFF}}},
};
constexpr int kConsoleFields[] = {kConsoleDeviceField, kConsoleRegisterField, kConsoleDataField};

// Characters that are no hex digit of the rule, each of a class a user may produce: letters past
// f, blanks, control characters, digits of other scripts, full-width forms, emoji.
const QString kBadCharacters[] = {
    QStringLiteral("g"),    QStringLiteral("z"),
    QStringLiteral("G"),    QStringLiteral("x"),
    QStringLiteral(" "),    QStringLiteral("\t"),
    QString(QChar(0x01)),   QString(QChar(0x7F)),
    QString(QChar(0xA0)),   QString(QChar(0x0663)),
    QString(QChar(0x06F4)), QString(QChar(0x0966)),
    QString(QChar(0xFF11)), QString(QChar(0xFF41)),
    QString(QChar(0x00B2)), QString(QChar(0x2463)),
    QString(QChar(0x00E9)), QString::fromUtf8("\xF0\x9F\x98\x80"),
    QString(QChar(0x200B)), QString::fromUtf8("\xF0\x9D\x9F\x8F"),
};

// Texts of every length around the fields' 1 to 3 digits: valid ones, valid ones with one bad
// character at each place, and long pastes.
std::vector<QString> Inputs() {
  std::vector<QString> inputs;
  const QString valid = QStringLiteral("3c1F9");
  for (int length = 1; length <= 5; ++length) {
    inputs.push_back(valid.left(length));
    inputs.push_back(valid.left(length).toUpper());
  }
  inputs.push_back(QStringLiteral("fff"));  // above every field's maximum
  inputs.push_back(QStringLiteral("00"));   // below the thresholds' minimum
  for (const QString& bad : kBadCharacters) {
    for (int length = 1; length <= 3; ++length) {
      for (int at = 0; at < length; ++at) {
        QString text = valid.left(length);
        text.replace(at, 1, bad);
        inputs.push_back(text);
      }
    }
    inputs.push_back(bad + bad);
  }
  inputs.push_back(QString(1000, u'a'));
  inputs.push_back(QString(1000, QChar(0x0663)));
  QString mixed;
  for (int i = 0; i < 200; ++i) mixed += kBadCharacters[i % std::size(kBadCharacters)] + "7";
  inputs.push_back(mixed);
  return inputs;
}

// One key press and release per character (a surrogate pair is one character), carrying the
// text an input method or keyboard layout would deliver.
void TypeText(QLineEdit* edit, const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(edit, &release);
    i += length;
  }
}

void Paste(QLineEdit* edit, const QString& text, bool over_all) {
  QApplication::clipboard()->setText(text);
  if (over_all) QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

enum class Method { kTyped, kPastedAtEnd, kPastedOverAll };
const char* MethodName(Method method) {
  switch (method) {
    case Method::kTyped:
      return "Typed";
    case Method::kPastedAtEnd:
      return "PastedAtEnd";
    case Method::kPastedOverAll:
      return "PastedOverAll";
  }
  return "";
}
void PrintTo(Method method, std::ostream* os) { *os << MethodName(method); }

class BadInputTest : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override { panel_.Start(); }

  // Brings the field into the method's starting state outside the recorded window: empty for
  // typing, one digit before a paste at the end, a complete text before a paste over all of it.
  void Prepare(QLineEdit* edit, int digits) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (GetParam() == Method::kPastedAtEnd) TypeText(edit, QStringLiteral("1"));
    if (GetParam() == Method::kPastedOverAll) TypeText(edit, QString(digits, u'1'));
    QApplication::processEvents();
    panel_.Clear();
  }

  // Enters `text` and returns every text the field showed meanwhile.
  std::vector<QString> Enter(QLineEdit* edit, const QString& text) {
    std::vector<QString> shown;
    auto connection = QObject::connect(edit, &QLineEdit::textChanged,
                                       [&shown](const QString& now) { shown.push_back(now); });
    switch (GetParam()) {
      case Method::kTyped:
        TypeText(edit, text);
        break;
      case Method::kPastedAtEnd:
        Paste(edit, text, false);
        break;
      case Method::kPastedOverAll:
        Paste(edit, text, true);
        break;
    }
    QApplication::processEvents();
    QObject::disconnect(connection);
    return shown;
  }

  PanelHarness panel_;
};

// Whether the field showed a character that is no ASCII hex digit: proof that the input really
// reached it, and not only the texts the rule likes.
bool ShowedForeignText(const std::vector<QString>& shown) {
  for (const QString& text : shown) {
    for (QChar c : text) {
      if (!AsciiHex(QString(c), 1)) return true;
    }
  }
  return false;
}

TEST_P(BadInputTest, HexFieldsWriteOnlyWhatTheirRuleAccepted) {
  long tried = 0, foreign = 0, written = 0;
  for (const HexFieldRow& row : HexFields()) {
    QLineEdit* edit = panel_.dialog().Edit(row.field);
    // Whether the group enables the field is a display matter; the rule must hold either way.
    panel_.dialog().SetEnabled(row.field, true);
    for (const QString& input : Inputs()) {
      SCOPED_TRACE("field " + std::to_string(row.field) + " gets '" + input.left(40).toStdString() +
                   "'");
      Prepare(edit, row.digits);
      const int slider_before = row.slider == kNoId ? 0 : panel_.Position(row.slider);
      const std::vector<QString> shown = Enter(edit, input);
      ++tried;
      foreign += ShowedForeignText(shown) ? 1 : 0;
      written += panel_.Writes().empty() ? 0 : 1;

      std::set<unsigned> accepted;
      std::optional<unsigned> last;
      for (const QString& text : shown) {
        if (std::optional<unsigned> v = AsciiHex(text, row.digits)) {
          last = std::clamp(*v, row.minimum, row.maximum);
          accepted.insert(*last);
        }
      }
      EXPECT_THAT(panel_.Messages(), IsEmpty());
      for (const RegisterWrite& write : panel_.Writes()) {
        bool own = false;
        for (const WrittenBits& bits : kWrites.at(row.field)) {
          if (write.reg != bits.reg) continue;
          own = true;
          bool carries_an_accepted_value = false;
          for (unsigned v : accepted) {
            carries_an_accepted_value |= (write.value & bits.mask) == (bits.bits(v) & bits.mask);
          }
          EXPECT_TRUE(carries_an_accepted_value)
              << "wrote " << int(write.value) << " to register " << int(write.reg);
        }
        EXPECT_TRUE(own) << "wrote register " << int(write.reg);
      }
      if (accepted.empty()) {
        EXPECT_THAT(panel_.Writes(), IsEmpty());
        EXPECT_THAT(panel_.Reads(), IsEmpty());
        if (row.slider != kNoId) {
          EXPECT_EQ(panel_.Position(row.slider), slider_before);
        }
      } else {
        EXPECT_FALSE(panel_.Writes().empty());
        if (row.slider != kNoId) {
          EXPECT_EQ(panel_.Position(row.slider), static_cast<int>(*last));
        }
      }
      // Once the rule has run, no edit grows the text past the field's digits.
      for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].size() <= row.digits || shown[i].size() < shown[i - 1].size())
            << "'" << shown[i].left(40).toStdString() << "' after '"
            << shown[i - 1].left(40).toStdString() << "'";
      }
      if (HasFailure()) return;
    }
  }
  std::printf("[ counts   ] hex field inputs tried: %ld (%ld showed foreign text, %ld wrote)\n",
              tried, foreign, written);
  EXPECT_GT(foreign, 0);
  EXPECT_GT(written, 0);
}

TEST_P(BadInputTest, ConsoleFieldsKeepOnlyTwoHexDigitsAndSendNothing) {
  long tried = 0, foreign = 0;
  for (int field : kConsoleFields) {
    QLineEdit* edit = panel_.dialog().Edit(field);
    for (const QString& input : Inputs()) {
      SCOPED_TRACE("field " + std::to_string(field) + " gets '" + input.left(40).toStdString() +
                   "'");
      Prepare(edit, 2);
      QString bound = panel_.dialog().BoundText(field);
      const std::vector<QString> shown = Enter(edit, input);
      ++tried;
      foreign += ShowedForeignText(shown) ? 1 : 0;
      // The console keeps a complete text only when it is two hex digits and forgets it
      // otherwise; shorter or longer texts leave what it kept.
      for (const QString& text : shown) {
        if (text.size() == 2) bound = AsciiHex(text, 2) ? text : QString();
      }
      EXPECT_EQ(panel_.dialog().BoundText(field).toStdString(), bound.toStdString());
      EXPECT_THAT(panel_.lines(), IsEmpty()) << "typing into the console touches no bus";
      if (HasFailure()) return;
    }
  }
  std::printf("[ counts   ] console field inputs tried: %ld (%ld showed foreign text)\n", tried,
              foreign);
  EXPECT_GT(foreign, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, BadInputTest,
                         ::testing::Values(Method::kTyped, Method::kPastedAtEnd,
                                           Method::kPastedOverAll),
                         [](const ::testing::TestParamInfo<Method>& info) {
                           return std::string(MethodName(info.param));
                         });

}  // namespace
}  // namespace brelin::testing
