// The change rule of the hex entry fields and the slider dispatch, on the real dialog's fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "panel/thumb_slider.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// What one write action received, and what the field and its slider showed at that moment.
struct Write {
  // The id of the field whose rule asked for the write, in the same numbering as the entries of
  // kFields.
  int field;
  // The value handed to the write action, after clamping: "ff" typed into a field that ends at
  // 0x90 arrives here as 0x90.
  unsigned value;
  // Read from the widget while the write action runs, so a rule that wrote first and rewrote the
  // text afterwards would leave the old text here and fail the comparison.
  QString text;
  // Also read during the write; -1 stands for a field without a slider, a number no slider
  // position in these tests takes.
  int slider_position;
  // Compares the four members together, so one equality on a list of writes checks the number of
  // writes, their order, their values and what the dialog showed at each one.
  bool operator==(const Write&) const = default;
};

// Gives a failed comparison a readable form: the value in hex as it is typed, the slider position
// in decimal. A write of 0x3C ends in 0x3c, "3c", 60. The stream goes back to decimal before the
// position is printed.
std::ostream& operator<<(std::ostream& out, const Write& w) {
  return out << "{" << w.field << ", 0x" << std::hex << w.value << std::dec << ", \""
             << w.text.toStdString() << "\", " << w.slider_position << "}";
}

// One row of the table the tests check against. The recording action in SetUp also uses it to find
// the slider that belongs to a written field.
struct HexField {
  int field;
  // Both the length at which a typed text counts as complete and the width to which a slider
  // position is padded with zeros when it is put into the field.
  int digits;
  // Both ends belong to the range: a value equal to one of them is taken as typed, and one outside
  // is replaced by the nearer end. With 0x62 to 0x90, "10" becomes 0x62 and "ff" becomes 0x90.
  unsigned minimum, maximum;
  int slider;  // 0: none
};

// Every hex entry field with its digit count, range and slider.
constexpr HexField kFields[] = {
    {.field = kAgcGainField,
     .digits = 3,
     .minimum = 0x000,
     .maximum = 0x1FF,
     .slider = kAgcGainSlider},
    {.field = kAgcLowerField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0xFF,
     .slider = kAgcLowerSlider},
    {.field = kAgcUpperField,
     .digits = 2,
     .minimum = 0x62,
     .maximum = 0x90,
     .slider = kAgcUpperSlider},
    {.field = kShutterMaxField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0x32,
     .slider = kShutterMaxSlider},
    {.field = kAexTargetField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0xFF,
     .slider = kAexTargetSlider},
    {.field = kAexTargetBlcField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0xFF,
     .slider = kAexTargetBlcSlider},
    {.field = kAwbWeightField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0x40,
     .slider = kAwbWeightSlider},
    {.field = kRedGainField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0xFF,
     .slider = kRedGainSlider},
    {.field = kBlueGainField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0xFF,
     .slider = kBlueGainSlider},
    {.field = kSharpnessField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0x1F,
     .slider = kSharpnessSlider},
    {.field = kD2nLevelField,
     .digits = 2,
     .minimum = 0x62,
     .maximum = 0x90,
     .slider = kD2nLevelSlider},
    {.field = kN2dLevelField,
     .digits = 2,
     .minimum = 0x62,
     .maximum = 0x90,
     .slider = kN2dLevelSlider},
    {.field = kD2nDelayField,
     .digits = 1,
     .minimum = 0x0,
     .maximum = 0xF,
     .slider = kD2nDelaySlider},
    {.field = kN2dDelayField,
     .digits = 1,
     .minimum = 0x0,
     .maximum = 0xF,
     .slider = kN2dDelaySlider},
    {.field = kBrightnessField,
     .digits = 2,
     .minimum = 0x00,
     .maximum = 0x1F,
     .slider = kBrightnessSlider},
    {.field = kBusAddressField, .digits = 2, .minimum = 0x00, .maximum = 0xFC, .slider = 0},
};

// Looks a row up by field id. The reference points into the constant table, so it may be kept for
// the whole test.
const HexField& FieldOf(int field) {
  for (const HexField& f : kFields) {
    if (f.field == field) return f;
  }
  // A field outside the table throws instead of getting a default row, so a write from an
  // unexpected field or a wrong id in a test case does not go unnoticed.
  throw std::invalid_argument("no hex field " + std::to_string(field));
}

// The dialog after its first refresh, with every field's write action recording instead of
// writing, and every field and slider enabled and shown whatever the camera's modes: the change
// rule and the dispatch are the subject here, not the groups' rules.
class HexFields : public ::testing::Test {
 protected:
  // The order matters here: the dialog has to be started before its fields can be changed, and the
  // harness's record is emptied last, so that what a test finds in it comes from the test's own
  // actions.
  void SetUp() override {
    panel_.Start();
    CMyBrelin_ControllerDlg& dialog = panel_.dialog();
    for (const HexField& f : kFields) {
      dialog.SetEnabled(f.field, true);
      // Slider id 0 means that the row has no slider, so there is nothing to show for it.
      if (f.slider != 0) dialog.SetShown(f.slider, true);
    }
    // The action captures the fixture and appends to writes_. It asks the panel for the text and
    // the slider position at the moment of the call and keeps them as they were, whatever the
    // dialog does afterwards.
    dialog.ReplaceFieldWrites([this](int field, unsigned value) {
      const HexField& f = FieldOf(field);
      writes_.push_back(
          {f.field, value, panel_.Text(f.field), f.slider != 0 ? panel_.Position(f.slider) : -1});
    });
    panel_.Clear();
  }

  // Types text into the field as key presses; characters beyond ASCII as the keyboard layout
  // would deliver them, as a key with that text.
  void TypeText(int field, const QString& text) {
    QLineEdit* edit = panel_.dialog().Edit(field);
    edit->setFocus();
    // Puts the cursor at the end and drops any selection, so that the keys add to the text already
    // there instead of replacing it or landing in its middle.
    edit->end(false);
    // One key event per character: the change rule sees each text on the way, not just the last
    // one. "3c" passes through "3", which is incomplete and writes nothing.
    for (QChar c : text) {
      // Below 0x80 the conversion to Latin-1 loses nothing. A character such as U+0663 has no
      // Latin-1 form, so it has to travel as the text of a key event with an unknown key.
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }
  void Retype(int field, const QString& text) {
    // Clearing makes the field's rule run, which also puts the typing limit in force before the
    // new text is typed. Tests that need a field whose rule has not run yet must use TypeText
    // instead.
    panel_.ClearField(field);
    // Emptied between clearing and typing, so that writes_ holds what the new text caused and
    // nothing that clearing the field brought about.
    writes_.clear();
    TypeText(field, text);
  }
  // Deletes the character before the cursor without moving the cursor first. The tests call it
  // after TypeText, which leaves the cursor at the end of the text.
  void Backspace(int field) { QTest::keyClick(panel_.dialog().Edit(field), Qt::Key_Backspace); }

  // GoogleTest builds a new fixture for each test and each parameter, so every case starts with
  // its own dialog, in which the hex fields have no typing limit yet.
  PanelHarness panel_;
  // The recorded writes, oldest first. Tests with several phases empty it between them.
  std::vector<Write> writes_;
};

// One typing case. The name becomes part of the test's name, so it must be unique in its list and
// made of letters and digits.
struct Typed {
  const char* name;
  int field;
  QString keys;
  QString shown;                  // the field's text afterwards
  std::optional<unsigned> value;  // the one value written, if any
};

class ChangeRule : public HexFields, public ::testing::WithParamInterface<Typed> {};

// Types the keys into an emptied field and compares the end state. The fields used here need a
// slider in the table, because the test reads the slider's position in both branches.
TEST_P(ChangeRule, AcceptsOnlyCompleteHexTextsAndClampsThem) {
  const Typed& c = GetParam();
  const HexField& f = FieldOf(c.field);
  // Taken before the field is cleared, so the comparison for a rejected text covers the clearing
  // as well as the typing: neither may move the slider.
  const int position_before = panel_.Position(f.slider);

  // For "ff" in the upper AGC field the first key gives "f", one digit of two, and nothing
  // happens. The second gives 0xFF, which is cut to 0x90: the text becomes "90", the slider goes
  // to 144, and 0x90 is written once.
  Retype(c.field, c.keys);

  // A value within the range leaves the text as typed, so "FF" stays in capitals where 0xFF is
  // allowed. A clamped value is rewritten in lowercase: "FF" in the brightness field turns into
  // "1f".
  EXPECT_EQ(panel_.Text(c.field), c.shown);
  if (c.value) {
    // Rewritten text and moved slider are in place before the write.
    EXPECT_EQ(writes_,
              (std::vector<Write>{{c.field, *c.value, c.shown, static_cast<int>(*c.value)}}));
    EXPECT_EQ(panel_.Position(f.slider), static_cast<int>(*c.value));
    // An accepted text also becomes the bound text. Otherwise the next push would put the older
    // text back over what was typed.
    EXPECT_EQ(panel_.dialog().BoundText(c.field), c.shown);
  } else {
    // The message part is evaluated when the check fails, and then the list has at least one
    // element, so front() is not called on an empty vector.
    EXPECT_TRUE(writes_.empty()) << writes_.front();
    EXPECT_EQ(panel_.Position(f.slider), position_before);
  }
  // Only the write action talks to the camera, and here it records instead.
  EXPECT_TRUE(panel_.Writes().empty());
}

// No text here is longer than its field's digit count, so the typing limit plays no part. The
// rejected texts include those a lenient number parser would take: a sign, a blank, an "0x" start,
// and digits from other scripts that a Unicode digit test may accept. Several clamping cases lie
// just one above the maximum, such as 0x33 for 0x32.
INSTANTIATE_TEST_SUITE_P(
    HexFields, ChangeRule,
    ::testing::Values(
        Typed{.name = "OneOfTwoDigits",
              .field = kAgcLowerField,
              .keys = "a",
              .shown = "a",
              .value = std::nullopt},
        Typed{.name = "TwoDigits",
              .field = kAgcLowerField,
              .keys = "3c",
              .shown = "3c",
              .value = 0x3C},
        Typed{.name = "UppercaseKeptAsTyped",
              .field = kAexTargetField,
              .keys = "FF",
              .shown = "FF",
              .value = 0xFF},
        Typed{.name = "MixedCaseKeptAsTyped",
              .field = kAexTargetBlcField,
              .keys = "aB",
              .shown = "aB",
              .value = 0xAB},
        Typed{.name = "ClampedHigh",
              .field = kAgcUpperField,
              .keys = "ff",
              .shown = "90",
              .value = 0x90},
        Typed{.name = "ClampedLow",
              .field = kAgcUpperField,
              .keys = "10",
              .shown = "62",
              .value = 0x62},
        Typed{.name = "ClampedLowUppercase",
              .field = kN2dLevelField,
              .keys = "0A",
              .shown = "62",
              .value = 0x62},
        Typed{.name = "AtTheMinimum",
              .field = kD2nLevelField,
              .keys = "62",
              .shown = "62",
              .value = 0x62},
        Typed{.name = "ShutterClamped",
              .field = kShutterMaxField,
              .keys = "33",
              .shown = "32",
              .value = 0x32},
        Typed{.name = "WeightClamped",
              .field = kAwbWeightField,
              .keys = "41",
              .shown = "40",
              .value = 0x40},
        Typed{.name = "SharpnessClamped",
              .field = kSharpnessField,
              .keys = "20",
              .shown = "1f",
              .value = 0x1F},
        Typed{.name = "BrightnessClamped",
              .field = kBrightnessField,
              .keys = "FF",
              .shown = "1f",
              .value = 0x1F},
        Typed{.name = "ThreeDigits",
              .field = kAgcGainField,
              .keys = "1a5",
              .shown = "1a5",
              .value = 0x1A5},
        Typed{.name = "ThreeDigitsClamped",
              .field = kAgcGainField,
              .keys = "fff",
              .shown = "1ff",
              .value = 0x1FF},
        Typed{.name = "TwoOfThreeDigits",
              .field = kAgcGainField,
              .keys = "1f",
              .shown = "1f",
              .value = std::nullopt},
        Typed{.name = "OneDigit", .field = kD2nDelayField, .keys = "a", .shown = "a", .value = 0xA},
        Typed{.name = "OneDigitUppercase",
              .field = kN2dDelayField,
              .keys = "F",
              .shown = "F",
              .value = 0xF},
        Typed{.name = "OneDigitNotHex",
              .field = kN2dDelayField,
              .keys = "g",
              .shown = "g",
              .value = std::nullopt},
        Typed{.name = "LetterAfterF",
              .field = kAgcLowerField,
              .keys = "g0",
              .shown = "g0",
              .value = std::nullopt},
        Typed{.name = "LetterAfterFSecond",
              .field = kAgcLowerField,
              .keys = "0z",
              .shown = "0z",
              .value = std::nullopt},
        Typed{.name = "AnX",
              .field = kAgcLowerField,
              .keys = "0x",
              .shown = "0x",
              .value = std::nullopt},
        Typed{.name = "LeadingBlank",
              .field = kAgcLowerField,
              .keys = " 1",
              .shown = " 1",
              .value = std::nullopt},
        Typed{.name = "TrailingBlank",
              .field = kAgcLowerField,
              .keys = "1 ",
              .shown = "1 ",
              .value = std::nullopt},
        Typed{.name = "Sign",
              .field = kAgcLowerField,
              .keys = "-1",
              .shown = "-1",
              .value = std::nullopt},
        Typed{.name = "ArabicIndicDigits",
              .field = kAgcLowerField,
              .keys = QString::fromUtf8("\u0663\u0664"),
              .shown = QString::fromUtf8("\u0663\u0664"),
              .value = std::nullopt},
        Typed{.name = "FullWidthDigits",
              .field = kAgcLowerField,
              .keys = QString::fromUtf8("\uFF13\uFF14"),
              .shown = QString::fromUtf8("\uFF13\uFF14"),
              .value = std::nullopt},
        Typed{.name = "FullWidthLetters",
              .field = kAexTargetField,
              .keys = QString::fromUtf8("\uFF21\uFF22"),
              .shown = QString::fromUtf8("\uFF21\uFF22"),
              .value = std::nullopt},
        Typed{.name = "SuperscriptDigit",
              .field = kD2nDelayField,
              .keys = QString::fromUtf8("\u00B2"),
              .shown = QString::fromUtf8("\u00B2"),
              .value = std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, TypingLimitComesWithTheFirstRunAndCutsNoLongerText) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  // No rule of field 1005 has run yet: the refresh only pushed.
  dialog.SetBoundText(kAgcLowerField, QStringLiteral("abcd"));
  // Copies the bound texts into the fields without running their rules, which is how a
  // four-character text gets into a two-digit field here.
  dialog.Push();
  // An assertion that ends the test, because the steps below count on exactly these four
  // characters being in the field.
  ASSERT_EQ(panel_.Text(kAgcLowerField), "abcd");

  // This first run finds the text already past two characters, and the limit does not cut it.
  TypeText(kAgcLowerField, QStringLiteral("e"));
  // The rule runs after the change it reacts to, so the fifth character is already in when the
  // limit is set. QLineEdit's own maximum length would cut the text when set; this check rules
  // that out.
  EXPECT_EQ(panel_.Text(kAgcLowerField), "abcde");
  TypeText(kAgcLowerField, QStringLiteral("f"));
  // Now the limit of two is in force and the text is beyond it, so a further key is refused and
  // the text stays at five characters.
  EXPECT_EQ(panel_.Text(kAgcLowerField), "abcde");
  // "abcde" is made of hex digits, but it is not two characters long, so the rule does not take
  // its first two digits as a value.
  EXPECT_TRUE(writes_.empty());

  // Deleting still works, down to a complete text that is written.
  Backspace(kAgcLowerField);
  EXPECT_EQ(panel_.Text(kAgcLowerField), "abcd");
  Backspace(kAgcLowerField);
  // The texts on the way down are "abcd", "abc" and "ab". The first two are too long to be
  // complete; the third has two digits and is written.
  Backspace(kAgcLowerField);
  EXPECT_EQ(panel_.Text(kAgcLowerField), "ab");
  // The field is full again, so the key changes nothing and the rule has no reason to run. The
  // single write below is the one from the last deletion.
  TypeText(kAgcLowerField, QStringLiteral("c"));
  EXPECT_EQ(panel_.Text(kAgcLowerField), "ab");
  EXPECT_EQ(writes_, (std::vector<Write>{{kAgcLowerField, 0xAB, "ab", 0xAB}}));

  // A longer text the program sets later stays whole too, and still takes no more typing.
  writes_.clear();
  dialog.SetBoundText(kAgcLowerField, QStringLiteral("12345"));
  dialog.Push();
  EXPECT_EQ(panel_.Text(kAgcLowerField), "12345");
  TypeText(kAgcLowerField, QStringLiteral("6"));
  EXPECT_EQ(panel_.Text(kAgcLowerField), "12345");
  Backspace(kAgcLowerField);
  // Four characters are still two too many, so this deletion leads to no write either.
  EXPECT_EQ(panel_.Text(kAgcLowerField), "1234");
  EXPECT_TRUE(writes_.empty());
}

// The two keyboard ways to paste. Both must respect the typing limit, so the key is part of each
// case.
enum class PasteKey { kControlV, kShiftInsert };

// One paste case: the field's state before, the place and the text of the paste, and the state
// expected after it. The room for the paste is the digit count less the characters that stay in
// the field.
struct Pasted {
  const char* name;
  int field;
  QString typed;  // typed first, after the field was cleared (so its rule has run)
  int cursor;     // where the paste goes; -1: over the whole text
  QString clipboard;
  PasteKey key;
  QString shown;                  // the field's text afterwards
  std::optional<unsigned> value;  // the one value written, if any
};

// GoogleTest finds this function through the type's namespace and uses it in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const Pasted& p, std::ostream* out) { *out << p.name; }

class Paste : public HexFields, public ::testing::WithParamInterface<Pasted> {};

// A paste keeps as much of the pasted text as the typing limit leaves room for, and the change
// rule runs on what the field then holds; a paste of which nothing fits changes nothing.
TEST_P(Paste, KeepsWhatFitsAndTheRuleRunsOnTheResult) {
  const Pasted& c = GetParam();
  Retype(c.field, c.typed);
  // The text typed first may be complete and so already written, as "40" is. That write is not
  // part of what the paste did.
  writes_.clear();
  QLineEdit* edit = panel_.dialog().Edit(c.field);
  if (c.cursor < 0) {
    // A paste over the selection replaces the old text, so the full digit count is free again: "3c
    // " over "40" leaves "3c", and the blank falls away.
    edit->selectAll();
  } else {
    // With one digit in a two-digit field there is room for one more. "c4" behind "3" gives "3c",
    // and "4c" before it gives "43": in both the first character of the clipboard is the one that
    // stays.
    edit->setCursorPosition(c.cursor);
  }
  // The clipboard belongs to the whole application, not to the dialog, so every case fills it
  // right before its paste.
  QApplication::clipboard()->setText(c.clipboard);
  if (c.key == PasteKey::kControlV) {
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  } else {
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
  }
  QApplication::processEvents();

  EXPECT_EQ(panel_.Text(c.field), c.shown);
  if (c.value) {
    const HexField& f = FieldOf(c.field);
    // One write for the whole paste, however many characters went in. The -1 matches what the
    // recording action stores for a field without a slider.
    EXPECT_EQ(writes_, (std::vector<Write>{{c.field, *c.value, c.shown,
                                            f.slider != 0 ? static_cast<int>(*c.value) : -1}}));
  } else {
    EXPECT_TRUE(writes_.empty()) << writes_.front();
  }
}

// The text is cut before it is judged. "x12" leaves "x1", which is not hex, though "12" further on
// would be; "fff" leaves "ff", which is then clamped to 0x90. Pasting "3c9" over "3c" ends in the
// same text and is still written, while a paste with no room at all writes nothing.
INSTANTIATE_TEST_SUITE_P(HexFields, Paste,
                         ::testing::Values(Pasted{.name = "TrailingBlankOverAll",
                                                  .field = kAgcLowerField,
                                                  .typed = "40",
                                                  .cursor = -1,
                                                  .clipboard = "3c ",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "3c",
                                                  .value = 0x3C},
                                           Pasted{.name = "ThreeLettersIntoEmpty",
                                                  .field = kAgcLowerField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "abc",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "ab",
                                                  .value = 0xAB},
                                           Pasted{.name = "AfterTheFirstDigit",
                                                  .field = kAgcLowerField,
                                                  .typed = "3",
                                                  .cursor = 1,
                                                  .clipboard = "c4",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "3c",
                                                  .value = 0x3C},
                                           Pasted{.name = "BeforeTheFirstDigit",
                                                  .field = kAgcLowerField,
                                                  .typed = "3",
                                                  .cursor = 0,
                                                  .clipboard = "4c",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "43",
                                                  .value = 0x43},
                                           Pasted{.name = "ShiftInsert",
                                                  .field = kAexTargetField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "7e1",
                                                  .key = PasteKey::kShiftInsert,
                                                  .shown = "7e",
                                                  .value = 0x7E},
                                           Pasted{.name = "NothingFits",
                                                  .field = kAgcLowerField,
                                                  .typed = "ab",
                                                  .cursor = 2,
                                                  .clipboard = "cd",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "ab",
                                                  .value = std::nullopt},
                                           Pasted{.name = "CutThenClamped",
                                                  .field = kAgcUpperField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "fff",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "90",
                                                  .value = 0x90},
                                           Pasted{.name = "ThreeDigitField",
                                                  .field = kAgcGainField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "1ff0",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "1ff",
                                                  .value = 0x1FF},
                                           Pasted{.name = "OneDigitField",
                                                  .field = kD2nDelayField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "a5",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "a",
                                                  .value = 0xA},
                                           Pasted{.name = "WhatFitsIsNoHex",
                                                  .field = kAgcLowerField,
                                                  .typed = "",
                                                  .cursor = 0,
                                                  .clipboard = "x12",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "x1",
                                                  .value = std::nullopt},
                                           Pasted{.name = "SameDigitsOverAll",
                                                  .field = kAgcLowerField,
                                                  .typed = "3c",
                                                  .cursor = -1,
                                                  .clipboard = "3c9",
                                                  .key = PasteKey::kControlV,
                                                  .shown = "3c",
                                                  .value = 0x3C}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, APasteNeverCutsALongerTextTheProgramSet) {
  // Typing a digit makes the rule run, so the limit of two is in force before the longer text is
  // set.
  Retype(kAgcLowerField, QStringLiteral("3"));
  panel_.dialog().SetBoundText(kAgcLowerField, QStringLiteral("abcd"));
  // Leaves four characters in a field limited to two. The paste then finds no room, and fitting
  // the field to its limit by dropping "cd" would be wrong.
  panel_.dialog().Push();
  QLineEdit* edit = panel_.dialog().Edit(kAgcLowerField);
  edit->end(false);
  QApplication::clipboard()->setText(QStringLiteral("12"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(panel_.Text(kAgcLowerField), "abcd");
  EXPECT_TRUE(writes_.empty());
}

// The same limit for the other two digit counts; the two-digit fields are covered by the tests
// above.
TEST_F(HexFields, OneAndThreeDigitFieldsTakeNoFurtherCharacter) {
  for (const auto& [field, keys, more] :
       {std::tuple{kD2nDelayField, "a", "b"}, std::tuple{kAgcGainField, "1ff", "0"}}) {
    // Adds the field id to failure messages, since both passes of the loop run the same checks.
    SCOPED_TRACE(field);
    Retype(field, QString::fromLatin1(keys));
    TypeText(field, QString::fromLatin1(more));
    EXPECT_EQ(panel_.Text(field), QString::fromLatin1(keys));
    // The complete text was written once. The refused character adds no second write, because the
    // text did not change and the rule did not run.
    EXPECT_EQ(writes_.size(), 1u);
  }
}

// The address field is read-only: only the program sets its text, and its clamp rewrite runs the
// rule once more, so a clamped address is written twice.
struct Address {
  const char* name;
  QString assigned;
  QString shown;
  // The written values in order. A clamped address appears twice: the inner run, started by the
  // rewritten text, writes first, and the outer run writes when it goes on.
  std::vector<unsigned> written;
};

class AddressField : public HexFields, public ::testing::WithParamInterface<Address> {};

TEST_P(AddressField, RewriteRunsTheRuleNested) {
  const Address& c = GetParam();
  // With "fe" the outer run finds 0xFE above 0xFC and sets the text to "fc". That starts the inner
  // run, which finds 0xFC in range and writes it; then the outer run writes 0xFC too. A clamped
  // text typed into one of the other fields is written once.
  panel_.dialog().SetTextDirect(kBusAddressField, c.assigned);
  EXPECT_EQ(panel_.Text(kBusAddressField), c.shown);
  // Only the values are gathered for the comparison; the field and the text of each write are
  // checked in the loop.
  std::vector<unsigned> written;
  for (const Write& w : writes_) {
    EXPECT_EQ(w.field, kBusAddressField);
    // Both runs write after the field shows the clamped text.
    EXPECT_EQ(w.text, c.shown);
    written.push_back(w.value);
  }
  EXPECT_EQ(written, c.written);
  // A text that was not accepted is not taken over as the bound text, so there is nothing to
  // compare in that case.
  if (!c.written.empty()) {
    EXPECT_EQ(panel_.dialog().BoundText(kBusAddressField), c.shown);
  }
}

// The cases sit on both sides of the maximum: 0xFC is written once, 0xFD is already clamped and
// written twice. The clamped text is lowercase even when the assigned one was in capitals.
INSTANTIATE_TEST_SUITE_P(
    HexFields, AddressField,
    ::testing::Values(
        Address{.name = "ClampedWrittenTwice",
                .assigned = "fe",
                .shown = "fc",
                .written = {0xFC, 0xFC}},
        Address{
            .name = "ClampedUppercase", .assigned = "FD", .shown = "fc", .written = {0xFC, 0xFC}},
        Address{.name = "InRangeOnce", .assigned = "3a", .shown = "3a", .written = {0x3A}},
        Address{.name = "AtTheMaximumOnce", .assigned = "fc", .shown = "fc", .written = {0xFC}},
        Address{.name = "NotHexNothing", .assigned = "XX", .shown = "XX", .written = {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, DirectAssignmentRunsTheRuleBeforeItReturnsAlsoForTheSameText) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  dialog.SetTextDirect(kAgcLowerField, QStringLiteral("3c"));
  // Checked without letting the event loop run, so the write must have happened inside the call
  // and not in a queued event.
  EXPECT_EQ(writes_, (std::vector<Write>{{kAgcLowerField, 0x3C, "3c", 0x3C}}));
  // QLineEdit does not report a text change when it is given the text it already holds, so the
  // second write shows that the direct assignment runs the rule regardless of that signal.
  dialog.SetTextDirect(kAgcLowerField, QStringLiteral("3c"));
  EXPECT_EQ(writes_.size(), 2u);
}

// Every slider of the dispatch with the field its released position goes to, and the number of
// digits the position is shown with there.
struct Released {
  int slider;
  int field;
  int digits;
  int target;  // where the thumb is dragged
};

// Takes the thumb with the mouse and lets go of it where it stands.
void PressAndRelease(QSlider* slider) {
  // Pressing and releasing at the same point on the thumb leaves the position as it is, so any
  // write that follows comes from the release and not from a movement.
  const QPoint handle = SliderHandle(slider).center();
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
  // Lets events that the release may have queued run before the caller checks the result.
  QApplication::processEvents();
}

// Lowercase hex, padded on the left: 5 with two digits gives "05", 10 with three gives "00a". A
// longer number is not cut. The value is expected to be zero or more.
QString Hex(int value, int digits) {
  return QString::number(value, 16).rightJustified(digits, u'0');
}

class SliderRelease : public HexFields, public ::testing::WithParamInterface<Released> {};

TEST_P(SliderRelease, PutsThePositionIntoItsFieldAndWritesOnceEachTime) {
  const Released& c = GetParam();
  panel_.DragSlider(c.slider, c.target);
  // A pixel of the groove may cover more than one value.
  const int position = panel_.Position(c.slider);
  EXPECT_NEAR(position, c.target, 1);
  const QString text = Hex(position, c.digits);
  EXPECT_EQ(panel_.Text(c.field), text);
  // One write for the whole drag: the positions passed on the way to the target must not be
  // written.
  EXPECT_EQ(writes_,
            (std::vector<Write>{{c.field, static_cast<unsigned>(position), text, position}}));
  EXPECT_EQ(panel_.dialog().BoundText(c.field), text);

  // Released again where the field already shows that value: written again.
  PressAndRelease(panel_.dialog().Slider(c.slider));
  EXPECT_EQ(panel_.Position(c.slider), position);
  // The value and the text are the same as before, yet a second write is expected. A release
  // counts as a request to write even where nothing changed.
  EXPECT_EQ(writes_.size(), 2u);
  EXPECT_EQ(panel_.Text(c.field), text);
}

// Low targets such as 0x00A and 0x05 check the zero padding, and 12 in a one-digit field must come
// out as "c". The address field is absent because it has no slider.
INSTANTIATE_TEST_SUITE_P(
    HexFields, SliderRelease,
    ::testing::Values(
        Released{.slider = kAgcGainSlider, .field = kAgcGainField, .digits = 3, .target = 0x123},
        Released{.slider = kAgcGainSlider, .field = kAgcGainField, .digits = 3, .target = 0x00A},
        Released{.slider = kAgcLowerSlider, .field = kAgcLowerField, .digits = 2, .target = 0x3C},
        Released{.slider = kAgcUpperSlider, .field = kAgcUpperField, .digits = 2, .target = 0x70},
        Released{
            .slider = kShutterMaxSlider, .field = kShutterMaxField, .digits = 2, .target = 0x21},
        Released{.slider = kAexTargetSlider, .field = kAexTargetField, .digits = 2, .target = 0x05},
        Released{.slider = kAexTargetBlcSlider,
                 .field = kAexTargetBlcField,
                 .digits = 2,
                 .target = 0xE0},
        Released{.slider = kAwbWeightSlider, .field = kAwbWeightField, .digits = 2, .target = 0x3F},
        Released{.slider = kSharpnessSlider, .field = kSharpnessField, .digits = 2, .target = 0x11},
        Released{.slider = kRedGainSlider, .field = kRedGainField, .digits = 2, .target = 0x80},
        Released{.slider = kBlueGainSlider, .field = kBlueGainField, .digits = 2, .target = 0xC1},
        Released{.slider = kD2nLevelSlider, .field = kD2nLevelField, .digits = 2, .target = 0x77},
        Released{.slider = kN2dLevelSlider, .field = kN2dLevelField, .digits = 2, .target = 0x8F},
        Released{.slider = kD2nDelaySlider, .field = kD2nDelayField, .digits = 1, .target = 12},
        Released{.slider = kN2dDelaySlider, .field = kN2dDelayField, .digits = 1, .target = 3},
        Released{
            .slider = kBrightnessSlider, .field = kBrightnessField, .digits = 2, .target = 0x1E}),
    [](const auto& info) {
      // The AGC gain slider appears twice, so its id alone would give two tests the same name. The
      // decimal target tells them apart: 291 for 0x123 and 10 for 0x00A.
      return std::to_string(info.param.slider) + "At" + std::to_string(info.param.target);
    });

// Moves of a slider other than a drag of its thumb.
struct Move {
  // Becomes part of the test's name, as in the other case structs.
  const char* name;
  std::function<void(QSlider*)> act;
  // Whether the move counts as a release where it leaves the thumb.
  bool writes;
  // Whether it does so only once the wheel has stood still.
  bool settles = false;
};

// Sends whole notches; a negative number turns the wheel back. Qt counts the angle in eighths of a
// degree, so the 120 for one notch is 15 degrees.
void WheelOn(QWidget* widget, int notches) {
  const QPointF at = widget->rect().center();
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Delivers the event before returning, so the thumb has moved when the caller goes on. The write
  // comes later, once the wheel has settled.
  QApplication::sendEvent(widget, &wheel);
}

void WheelUp(QSlider* slider) { WheelOn(slider, 1); }

void ClickBesideThumb(QSlider* slider) {
  // Picks the end of the groove farther from the thumb, so that the click does not hit it. At 0x80
  // in a range of 0 to 0xFF the middle is 127, the thumb is above it, and the click goes to the
  // left end, two pixels in.
  const bool low = slider->sliderPosition() > (slider->minimum() + slider->maximum()) / 2;
  const QPoint at(low ? 2 : slider->width() - 3, slider->height() / 2);
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
}

// Waits, as the user's wheel does, until a turn of the wheel has settled.
void WaitForWheelToSettle() { QTest::qWait(ThumbSlider::kWheelSettleMs + 100); }

class SliderMove : public HexFields, public ::testing::WithParamInterface<Move> {};

// A key or the wheel writes where it leaves the thumb, through the field's rule, as a release of
// the thumb there would; a click beside the thumb moves only the thumb, and the next release
// writes where it then is.
TEST_P(SliderMove, WritesAsAReleaseWhereItLeavesTheThumbOrOnlyMovesIt) {
  // One test body for keys, wheel and click; the flags of the case choose which of the
  // expectations below apply.
  const Move& move = GetParam();
  QSlider* slider = panel_.dialog().Slider(kAgcLowerSlider);
  // From the middle of the range each of the moves has somewhere to go, Home and End included.
  // Setting the position from the program must not count as a release, or the write lists below
  // would have an extra entry.
  panel_.dialog().SetSliderPosition(kAgcLowerSlider, 0x80);
  // Read after the slider was set, so a change found later is due to the move itself.
  const QString text = panel_.Text(kAgcLowerField);
  slider->setFocus();

  move.act(slider);
  QApplication::processEvents();
  // How far a page key, a notch or a click moves the thumb is not assumed here, so the expected
  // write is built from the position actually reached.
  const int moved = panel_.Position(kAgcLowerSlider);
  // Guards the checks below: a move without effect would pass the branch that expects no write.
  EXPECT_NE(moved, 0x80);
  const std::vector<Write> at_moved = {
      {kAgcLowerField, static_cast<unsigned>(moved), Hex(moved, 2), moved}};
  if (move.settles) {
    // Not while the wheel may still turn.
    EXPECT_TRUE(writes_.empty());
    WaitForWheelToSettle();
  }
  if (move.writes) {
    EXPECT_EQ(writes_, at_moved);
    EXPECT_EQ(panel_.Text(kAgcLowerField), Hex(moved, 2));
  } else {
    // The thumb has moved while the field still shows its old text. The two agree again only after
    // the next release.
    EXPECT_EQ(panel_.Text(kAgcLowerField), text);
    EXPECT_TRUE(writes_.empty());
    // The thumb did not move between the click and this release, so the write must carry the
    // position the click led to.
    PressAndRelease(slider);
    EXPECT_EQ(writes_, at_moved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    HexFields, SliderMove,
    ::testing::Values(Move{.name = "RightKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_Right); },
                           .writes = true},
                      Move{.name = "LeftKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_Left); },
                           .writes = true},
                      Move{.name = "UpKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_Up); },
                           .writes = true},
                      Move{.name = "PageDownKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageDown); },
                           .writes = true},
                      Move{.name = "PageUpKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageUp); },
                           .writes = true},
                      Move{.name = "HomeKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_Home); },
                           .writes = true},
                      Move{.name = "EndKey",
                           .act = [](QSlider* s) { QTest::keyClick(s, Qt::Key_End); },
                           .writes = true},
                      Move{.name = "Wheel", .act = WheelUp, .writes = true, .settles = true},
                      Move{.name = "ClickBesideThumb", .act = ClickBesideThumb, .writes = false}),
    [](const auto& info) { return std::string(info.param.name); });

class SliderKeys : public HexFields, public ::testing::WithParamInterface<HexField> {};

// Every slider's keys write through its own field's rule, once per key press; a key that cannot
// move the thumb further writes nothing.
TEST_P(SliderKeys, EachKeyPressThatMovesTheThumbWritesOnce) {
  const HexField& f = GetParam();
  QSlider* slider = panel_.dialog().Slider(f.slider);
  // SetUp enables the fields but only shows the sliders, and a disabled widget takes no key input.
  panel_.dialog().SetEnabled(f.slider, true);
  // Starting at the minimum makes each later position known. For the upper AGC slider the five
  // presses lead to 0x63, 0x64, 0x90, 0x90 and 0x62.
  panel_.dialog().SetSliderPosition(f.slider, static_cast<int>(f.minimum));
  slider->setFocus();

  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_Right);
  QTest::keyClick(slider, Qt::Key_End);
  // The thumb is already at its maximum, so this press changes nothing. That is why five presses
  // give four writes.
  QTest::keyClick(slider, Qt::Key_End);
  QTest::keyClick(slider, Qt::Key_Home);

  // Builds the write expected for a value: the padded text and the slider position follow from the
  // value itself.
  const auto at = [&](unsigned value) {
    return Write{f.field, value, Hex(static_cast<int>(value), f.digits), static_cast<int>(value)};
  };
  // The third and fourth entries also show that the slider's range ends where the field's range
  // does; a wider slider would have its End position clamped by the rule.
  EXPECT_EQ(writes_, (std::vector<Write>{at(f.minimum + 1), at(f.minimum + 2), at(f.maximum),
                                         at(f.minimum)}));
  EXPECT_EQ(panel_.Text(f.field), Hex(static_cast<int>(f.minimum), f.digits));
}

// Leaves out the rows with slider id 0, which here is the address field, because the test needs a
// slider to press keys on.
std::vector<HexField> FieldsWithSliders() {
  std::vector<HexField> fields;
  for (const HexField& f : kFields) {
    if (f.slider != 0) fields.push_back(f);
  }
  return fields;
}

INSTANTIATE_TEST_SUITE_P(HexFields, SliderKeys, ::testing::ValuesIn(FieldsWithSliders()),
                         [](const auto& info) { return std::to_string(info.param.slider); });

// Turns of the wheel in a row write once, where the thumb stands when the wheel stops.
TEST_F(HexFields, AWheelTurnedSeveralNotchesWritesOnceWhereItStops) {
  QSlider* slider = panel_.dialog().Slider(kAexTargetSlider);
  panel_.dialog().SetSliderPosition(kAexTargetSlider, 0x40);
  WheelOn(slider, 1);
  // Each pause is a third of the settle time, and the three together come to about the whole of
  // it. A wait counted from the first notch would be about to end by the check below; one that
  // starts again with each notch has most of its time left.
  QTest::qWait(ThumbSlider::kWheelSettleMs / 3);
  WheelOn(slider, 1);
  QTest::qWait(ThumbSlider::kWheelSettleMs / 3);
  // One notch back after two forward: the wheel stops one notch above the start, so the final
  // position differs both from 0x40 and from the highest one reached.
  WheelOn(slider, -1);
  QTest::qWait(ThumbSlider::kWheelSettleMs / 3);
  EXPECT_TRUE(writes_.empty());
  const int stopped = panel_.Position(kAexTargetSlider);
  EXPECT_NE(stopped, 0x40);

  WaitForWheelToSettle();
  // The positions passed on the way are not written, and the value is the one the thumb had before
  // the wait began.
  EXPECT_EQ(writes_, (std::vector<Write>{{kAexTargetField, static_cast<unsigned>(stopped),
                                          Hex(stopped, 2), stopped}}));
}

// Input for another control waits for the wheel's write: the writes come in the user's order,
// and none runs inside another.
TEST_F(HexFields, InputForAnotherControlTakesTheWheelsWriteFirst) {
  QSlider* slider = panel_.dialog().Slider(kAexTargetSlider);
  panel_.dialog().SetSliderPosition(kAexTargetSlider, 0x40);
  WheelOn(slider, 1);
  // Read while the write is still pending, so the check below shows that the early write carries
  // the position the wheel had reached.
  const int moved = panel_.Position(kAexTargetSlider);
  // Calls the harness directly, because Retype would empty writes_ and lose the very write this
  // test looks for. No wait comes before the check, so the write must have been brought forward by
  // the input to the other field.
  panel_.ClearField(kSharpnessField);
  EXPECT_EQ(
      writes_,
      (std::vector<Write>{{kAexTargetField, static_cast<unsigned>(moved), Hex(moved, 2), moved}}));
  TypeText(kSharpnessField, QStringLiteral("05"));
  // Waits out the settle time, so that a second, late write of the same wheel turn would show up
  // in the count. The "0" on the way to "05" writes nothing.
  WaitForWheelToSettle();
  ASSERT_EQ(writes_.size(), 2U);
  EXPECT_EQ(writes_[1].field, kSharpnessField);
}

// A style under which the primary button, too, makes the thumb jump to a click beside it.
class PrimaryJumpStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the base style, so the caller hands it over and must not delete
  // it.
  explicit PrimaryJumpStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    // The answer is a set of buttons combined bit by bit. Other hints go to the base style, so the
    // slider keeps its usual look and thumb size.
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

std::unique_ptr<QStyle> MakeStyle(const std::string& name) {
  if (name == "PrimaryJump") {
    return std::make_unique<PrimaryJumpStyle>(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  // The factory returns null for a style this Qt build does not have. The test asserts on that and
  // lists the styles that exist.
  return std::unique_ptr<QStyle>(QStyleFactory::create(QString::fromStdString(name)));
}

// One press of one button on the thumb or beside it, held while the mouse moves a quarter of the
// groove on, and released there.
using ButtonCase = std::tuple<std::string, Qt::MouseButton, bool>;

// Joins style, button and place into one name, such as FusionLeftOnThumb. With the three buttons
// used here, what is neither left nor middle is the right one.
std::string ButtonCaseName(const ButtonCase& c) {
  const Qt::MouseButton button = std::get<1>(c);
  const char* name = button == Qt::LeftButton     ? "Left"
                     : button == Qt::MiddleButton ? "Middle"
                                                  : "Right";
  return std::get<0>(c) + name + (std::get<2>(c) ? "OnThumb" : "BesideThumb");
}

class SliderButtons : public HexFields, public ::testing::WithParamInterface<ButtonCase> {};

// Only a thumb pressed with the primary button and released writes; every other button, and a
// press beside the thumb with any button, moves at most the thumb. The style decides which
// buttons make the thumb jump (the middle one under Fusion and Windows).
TEST_P(SliderButtons, OnlyAPrimaryDragOfTheThumbWrites) {
  const auto& [style_name, button, on_thumb] = GetParam();
  // A widget does not take ownership of a style set on it, so the test keeps the style alive for
  // as long as the slider uses it.
  std::unique_ptr<QStyle> style = MakeStyle(style_name);
  ASSERT_NE(style, nullptr) << style_name << " is not among "
                            << QStyleFactory::keys().join(u' ').toStdString();
  QSlider* slider = panel_.dialog().Slider(kAgcLowerSlider);
  slider->setStyle(style.get());
  panel_.dialog().SetSliderPosition(kAgcLowerSlider, 0x80);
  const QString text = panel_.Text(kAgcLowerField);

  // Asked for after the style and the position are set, because both decide where the thumb lies.
  const QRect handle = SliderHandle(slider);
  const QPoint press =
      on_thumb ? handle.center() : QPoint(slider->width() / 8, handle.center().y());
  ASSERT_TRUE(on_thumb || !handle.contains(press));
  // The mouse goes to the right, towards higher values, which is why a drag of the thumb must end
  // above 0x80.
  const QPoint release = press + QPoint(slider->width() / 4, 0);
  QTest::mousePress(slider, button, Qt::NoModifier, press);
  QTest::mouseMove(slider, release);
  QTest::mouseRelease(slider, button, Qt::NoModifier, release);
  QApplication::processEvents();
  // Takes the slider back to its default style before the local style object is destroyed. The
  // release further down therefore runs under the default style and finds the thumb's place anew.
  slider->setStyle(nullptr);

  const int position = panel_.Position(kAgcLowerSlider);
  if (button == Qt::LeftButton && on_thumb) {
    EXPECT_GT(position, 0x80);
    EXPECT_EQ(writes_, (std::vector<Write>{{kAgcLowerField, static_cast<unsigned>(position),
                                            Hex(position, 2), position}}));
  } else {
    // The thumb may or may not have jumped, depending on the style and the button, so the test
    // makes no claim about its position and just requires that nothing was written and the text
    // stayed.
    EXPECT_TRUE(writes_.empty()) << writes_.front();
    EXPECT_EQ(panel_.Text(kAgcLowerField), text);
    // A later drag still writes where the thumb then stands.
    PressAndRelease(slider);
    EXPECT_EQ(writes_, (std::vector<Write>{{kAgcLowerField, static_cast<unsigned>(position),
                                            Hex(position, 2), position}}));
  }
}

// Three styles, three buttons and two places give 18 cases, in two of which, for each pair of
// style and place, the button is not the primary one.
INSTANTIATE_TEST_SUITE_P(
    HexFields, SliderButtons,
    ::testing::Combine(::testing::Values("Fusion", "Windows", "PrimaryJump"),
                       ::testing::Values(Qt::LeftButton, Qt::MiddleButton, Qt::RightButton),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return ButtonCaseName(info.param); });

TEST_F(HexFields, WindowSlidersTakeTheirOwnPath) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  for (const auto& [slider, paired] :
       {std::pair{kAwbXSlider, kAwbXField}, std::pair{kAwbYSlider, kAwbYField},
        std::pair{kAwbWidthSlider, kAwbWidthField}, std::pair{kAwbHeightSlider, kAwbHeightField}}) {
    SCOPED_TRACE(slider);
    std::vector<int> released;
    // These sliders are not in kFields, so SetUp has not shown them.
    dialog.SetShown(slider, true);
    // Replaces the slider's own rule with one that records the positions it is given, so the test
    // sees what arrives there without the group's code running.
    dialog.SetSliderRule(slider, [&](int position) { released.push_back(position); });
    // Four positions spread over the whole groove make the drag land exactly on 2, so no tolerance
    // is needed as for the wider sliders.
    dialog.Slider(slider)->setRange(0, 3);
    dialog.SetSliderPosition(slider, 0);
    const QString shown = panel_.Text(paired);

    panel_.DragSlider(slider, 2);
    dialog.Slider(slider)->setFocus();
    QTest::keyClick(dialog.Slider(slider), Qt::Key_Right);

    // The drag ends at 2 and the key moves the thumb on to 3. Both reach the slider's own rule,
    // once each.
    EXPECT_EQ(released, (std::vector<int>{2, 3}));
    // The group's rule, not the dispatch, fills the read-only field.
    EXPECT_EQ(panel_.Text(paired), shown);
    // The recording action of the hex fields was not called, so these sliders do not pass through
    // the dispatch that the others use.
    EXPECT_TRUE(writes_.empty());
  }
}

TEST_F(HexFields, BoundTextsFollowAcceptedChangesSoALaterPushShowsTheNewest) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  Retype(kAgcLowerField, QStringLiteral("3c"));
  panel_.DragSlider(kAexTargetSlider, 0x50);
  // A pixel of the thumb's way may hold two values: the one the drag reached.
  const QString dragged = panel_.Text(kAexTargetField);
  ASSERT_NEAR(dragged.toInt(nullptr, 16), 0x50, 1);
  // Not complete, so not taken: a push shows the field's bound text again.
  const QString bound_1017 = dialog.BoundText(kAexTargetBlcField);
  Retype(kAexTargetBlcField, QStringLiteral("7"));

  // The clamp rewrite of another field pushes every bound text.
  Retype(kAgcUpperField, QStringLiteral("ff"));

  EXPECT_EQ(panel_.Text(kAgcUpperField), "90");
  EXPECT_EQ(panel_.Text(kAgcLowerField), "3c");
  EXPECT_EQ(panel_.Text(kAexTargetField), dragged);
  EXPECT_EQ(panel_.Text(kAexTargetBlcField), bound_1017);
  // A push asked for directly must show the same accepted texts as the one the clamp caused.
  dialog.Push();
  EXPECT_EQ(panel_.Text(kAgcLowerField), "3c");
  EXPECT_EQ(panel_.Text(kAexTargetField), dragged);
}

}  // namespace
}  // namespace brelin::testing
