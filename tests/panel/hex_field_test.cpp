// The change rule of the hex entry fields and the slider dispatch, on the real dialog's fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <optional>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

// What one write action received, and what the field and its slider showed at that moment.
struct Write {
  int field;
  unsigned value;
  QString text;
  int slider_position;
  bool operator==(const Write&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Write& w) {
  return out << "{" << w.field << ", 0x" << std::hex << w.value << std::dec << ", \""
             << w.text.toStdString() << "\", " << w.slider_position << "}";
}

struct HexField {
  int field;
  int digits;
  unsigned minimum, maximum;
  int slider;  // 0: none
};

// Every hex entry field with its digit count, range and slider.
constexpr HexField kFields[] = {
    {1002, 3, 0x000, 0x1FF, 1001}, {1005, 2, 0x00, 0xFF, 1004}, {1007, 2, 0x62, 0x90, 1006},
    {1012, 2, 0x00, 0x32, 1011},   {1016, 2, 0x00, 0xFF, 1014}, {1017, 2, 0x00, 0xFF, 1015},
    {1024, 2, 0x00, 0x40, 1019},   {1048, 2, 0x00, 0xFF, 1036}, {1054, 2, 0x00, 0xFF, 1049},
    {1028, 2, 0x00, 0x1F, 1027},   {1057, 2, 0x62, 0x90, 1003}, {1059, 2, 0x62, 0x90, 1058},
    {1065, 1, 0x0, 0xF, 1064},     {1061, 1, 0x0, 0xF, 1060},   {1067, 2, 0x00, 0x1F, 1066},
    {1053, 2, 0x00, 0xFC, 0},
};

const HexField& FieldOf(int field) {
  for (const HexField& f : kFields) {
    if (f.field == field) return f;
  }
  throw std::invalid_argument("no hex field " + std::to_string(field));
}

// The dialog after its first refresh, with every field's write action recording instead of
// writing, and every field and slider enabled and shown whatever the camera's modes: the change
// rule and the dispatch are the subject here, not the groups' rules.
class HexFields : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_.Start();
    CMyBrelin_ControllerDlg& dialog = panel_.dialog();
    for (const HexField& f : kFields) {
      dialog.SetEnabled(f.field, true);
      if (f.slider != 0) dialog.SetShown(f.slider, true);
      dialog.SetWriteAction(f.field, [this, f](unsigned value) {
        writes_.push_back(
            {f.field, value, panel_.Text(f.field), f.slider != 0 ? panel_.Position(f.slider) : -1});
      });
    }
    panel_.Clear();
  }

  // Types text into the field as key presses; characters beyond ASCII as the keyboard layout
  // would deliver them, as a key with that text.
  void TypeText(int field, const QString& text) {
    QLineEdit* edit = panel_.dialog().Edit(field);
    edit->setFocus();
    edit->end(false);
    for (QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }
  void Retype(int field, const QString& text) {
    panel_.ClearField(field);
    writes_.clear();
    TypeText(field, text);
  }
  void Backspace(int field) { QTest::keyClick(panel_.dialog().Edit(field), Qt::Key_Backspace); }

  PanelHarness panel_;
  std::vector<Write> writes_;
};

struct Typed {
  const char* name;
  int field;
  QString keys;
  QString shown;                  // the field's text afterwards
  std::optional<unsigned> value;  // the one value written, if any
};

class ChangeRule : public HexFields, public ::testing::WithParamInterface<Typed> {};

TEST_P(ChangeRule, AcceptsOnlyCompleteHexTextsAndClampsThem) {
  const Typed& c = GetParam();
  const HexField& f = FieldOf(c.field);
  const int position_before = panel_.Position(f.slider);

  Retype(c.field, c.keys);

  EXPECT_EQ(panel_.Text(c.field), c.shown);
  if (c.value) {
    // Rewritten text and moved slider are in place before the write.
    EXPECT_EQ(writes_,
              (std::vector<Write>{{c.field, *c.value, c.shown, static_cast<int>(*c.value)}}));
    EXPECT_EQ(panel_.Position(f.slider), static_cast<int>(*c.value));
    EXPECT_EQ(panel_.dialog().BoundText(c.field), c.shown);
  } else {
    EXPECT_TRUE(writes_.empty()) << writes_.front();
    EXPECT_EQ(panel_.Position(f.slider), position_before);
  }
  // Only the write action talks to the camera, and here it records instead.
  EXPECT_TRUE(panel_.Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    HexFields, ChangeRule,
    ::testing::Values(Typed{"OneOfTwoDigits", 1005, "a", "a", std::nullopt},
                      Typed{"TwoDigits", 1005, "3c", "3c", 0x3C},
                      Typed{"UppercaseKeptAsTyped", 1016, "FF", "FF", 0xFF},
                      Typed{"MixedCaseKeptAsTyped", 1017, "aB", "aB", 0xAB},
                      Typed{"ClampedHigh", 1007, "ff", "90", 0x90},
                      Typed{"ClampedLow", 1007, "10", "62", 0x62},
                      Typed{"ClampedLowUppercase", 1059, "0A", "62", 0x62},
                      Typed{"AtTheMinimum", 1057, "62", "62", 0x62},
                      Typed{"ShutterClamped", 1012, "33", "32", 0x32},
                      Typed{"WeightClamped", 1024, "41", "40", 0x40},
                      Typed{"SharpnessClamped", 1028, "20", "1f", 0x1F},
                      Typed{"BrightnessClamped", 1067, "FF", "1f", 0x1F},
                      Typed{"ThreeDigits", 1002, "1a5", "1a5", 0x1A5},
                      Typed{"ThreeDigitsClamped", 1002, "fff", "1ff", 0x1FF},
                      Typed{"TwoOfThreeDigits", 1002, "1f", "1f", std::nullopt},
                      Typed{"OneDigit", 1065, "a", "a", 0xA},
                      Typed{"OneDigitUppercase", 1061, "F", "F", 0xF},
                      Typed{"OneDigitNotHex", 1061, "g", "g", std::nullopt},
                      Typed{"LetterAfterF", 1005, "g0", "g0", std::nullopt},
                      Typed{"LetterAfterFSecond", 1005, "0z", "0z", std::nullopt},
                      Typed{"AnX", 1005, "0x", "0x", std::nullopt},
                      Typed{"LeadingBlank", 1005, " 1", " 1", std::nullopt},
                      Typed{"TrailingBlank", 1005, "1 ", "1 ", std::nullopt},
                      Typed{"Sign", 1005, "-1", "-1", std::nullopt},
                      Typed{"ArabicIndicDigits", 1005, QString::fromUtf8("\u0663\u0664"),
                            QString::fromUtf8("\u0663\u0664"), std::nullopt},
                      Typed{"FullWidthDigits", 1005, QString::fromUtf8("\uFF13\uFF14"),
                            QString::fromUtf8("\uFF13\uFF14"), std::nullopt},
                      Typed{"FullWidthLetters", 1016, QString::fromUtf8("\uFF21\uFF22"),
                            QString::fromUtf8("\uFF21\uFF22"), std::nullopt},
                      Typed{"SuperscriptDigit", 1065, QString::fromUtf8("\u00B2"),
                            QString::fromUtf8("\u00B2"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, TypingLimitComesWithTheFirstRunAndCutsNoLongerText) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  // No rule of field 1005 has run yet: the refresh only pushed.
  dialog.SetBoundText(1005, QStringLiteral("abcd"));
  dialog.Push();
  ASSERT_EQ(panel_.Text(1005), "abcd");

  // This first run finds the text already past two characters, and the limit does not cut it.
  TypeText(1005, QStringLiteral("e"));
  EXPECT_EQ(panel_.Text(1005), "abcde");
  TypeText(1005, QStringLiteral("f"));
  EXPECT_EQ(panel_.Text(1005), "abcde");
  EXPECT_TRUE(writes_.empty());

  // Deleting still works, down to a complete text that is written.
  Backspace(1005);
  EXPECT_EQ(panel_.Text(1005), "abcd");
  Backspace(1005);
  Backspace(1005);
  EXPECT_EQ(panel_.Text(1005), "ab");
  TypeText(1005, QStringLiteral("c"));
  EXPECT_EQ(panel_.Text(1005), "ab");
  EXPECT_EQ(writes_, (std::vector<Write>{{1005, 0xAB, "ab", 0xAB}}));

  // A longer text the program sets later stays whole too, and still takes no more typing.
  writes_.clear();
  dialog.SetBoundText(1005, QStringLiteral("12345"));
  dialog.Push();
  EXPECT_EQ(panel_.Text(1005), "12345");
  TypeText(1005, QStringLiteral("6"));
  EXPECT_EQ(panel_.Text(1005), "12345");
  Backspace(1005);
  EXPECT_EQ(panel_.Text(1005), "1234");
  EXPECT_TRUE(writes_.empty());
}

TEST_F(HexFields, OneAndThreeDigitFieldsTakeNoFurtherCharacter) {
  for (const auto& [field, keys, more] :
       {std::tuple{1065, "a", "b"}, std::tuple{1002, "1ff", "0"}}) {
    SCOPED_TRACE(field);
    Retype(field, QString::fromLatin1(keys));
    TypeText(field, QString::fromLatin1(more));
    EXPECT_EQ(panel_.Text(field), QString::fromLatin1(keys));
    EXPECT_EQ(writes_.size(), 1u);
  }
}

// The address field is read-only: only the program sets its text, and its clamp rewrite runs the
// rule once more, so a clamped address is written twice.
struct Address {
  const char* name;
  QString assigned;
  QString shown;
  std::vector<unsigned> written;
};

class AddressField : public HexFields, public ::testing::WithParamInterface<Address> {};

TEST_P(AddressField, RewriteRunsTheRuleNested) {
  const Address& c = GetParam();
  panel_.dialog().SetTextDirect(1053, c.assigned);
  EXPECT_EQ(panel_.Text(1053), c.shown);
  std::vector<unsigned> written;
  for (const Write& w : writes_) {
    EXPECT_EQ(w.field, 1053);
    // Both runs write after the field shows the clamped text.
    EXPECT_EQ(w.text, c.shown);
    written.push_back(w.value);
  }
  EXPECT_EQ(written, c.written);
  if (!c.written.empty()) {
    EXPECT_EQ(panel_.dialog().BoundText(1053), c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(HexFields, AddressField,
                         ::testing::Values(Address{"ClampedWrittenTwice", "fe", "fc", {0xFC, 0xFC}},
                                           Address{"ClampedUppercase", "FD", "fc", {0xFC, 0xFC}},
                                           Address{"InRangeOnce", "3a", "3a", {0x3A}},
                                           Address{"AtTheMaximumOnce", "fc", "fc", {0xFC}},
                                           Address{"NotHexNothing", "XX", "XX", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, DirectAssignmentRunsTheRuleBeforeItReturnsAlsoForTheSameText) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  dialog.SetTextDirect(1005, QStringLiteral("3c"));
  EXPECT_EQ(writes_, (std::vector<Write>{{1005, 0x3C, "3c", 0x3C}}));
  dialog.SetTextDirect(1005, QStringLiteral("3c"));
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
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  const QPoint handle =
      slider->style()
          ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
          .center();
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle);
  QApplication::processEvents();
}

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
  EXPECT_EQ(writes_,
            (std::vector<Write>{{c.field, static_cast<unsigned>(position), text, position}}));
  EXPECT_EQ(panel_.dialog().BoundText(c.field), text);

  // Released again where the field already shows that value: written again.
  PressAndRelease(panel_.dialog().Slider(c.slider));
  EXPECT_EQ(panel_.Position(c.slider), position);
  EXPECT_EQ(writes_.size(), 2u);
  EXPECT_EQ(panel_.Text(c.field), text);
}

INSTANTIATE_TEST_SUITE_P(
    HexFields, SliderRelease,
    ::testing::Values(Released{1001, 1002, 3, 0x123}, Released{1001, 1002, 3, 0x00A},
                      Released{1004, 1005, 2, 0x3C}, Released{1006, 1007, 2, 0x70},
                      Released{1011, 1012, 2, 0x21}, Released{1014, 1016, 2, 0x05},
                      Released{1015, 1017, 2, 0xE0}, Released{1019, 1024, 2, 0x3F},
                      Released{1027, 1028, 2, 0x11}, Released{1036, 1048, 2, 0x80},
                      Released{1049, 1054, 2, 0xC1}, Released{1003, 1057, 2, 0x77},
                      Released{1058, 1059, 2, 0x8F}, Released{1064, 1065, 1, 12},
                      Released{1060, 1061, 1, 3}, Released{1066, 1067, 2, 0x1E}),
    [](const auto& info) {
      return std::to_string(info.param.slider) + "At" + std::to_string(info.param.target);
    });

// Moves of a slider that are not the release of a dragged thumb.
struct Move {
  const char* name;
  std::function<void(QSlider*)> act;
};

void WheelUp(QSlider* slider) {
  const QPointF at = slider->rect().center();
  QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(slider, &wheel);
}

void ClickBesideThumb(QSlider* slider) {
  const bool low = slider->sliderPosition() > (slider->minimum() + slider->maximum()) / 2;
  const QPoint at(low ? 2 : slider->width() - 3, slider->height() / 2);
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, at);
}

class SliderMove : public HexFields, public ::testing::WithParamInterface<Move> {};

TEST_P(SliderMove, MovesOnlyTheThumbAndTheNextReleaseWritesWhereItIs) {
  QSlider* slider = panel_.dialog().Slider(1004);
  panel_.dialog().SetSliderPosition(1004, 0x80);
  const QString text = panel_.Text(1005);
  slider->setFocus();

  GetParam().act(slider);
  QApplication::processEvents();

  const int moved = panel_.Position(1004);
  EXPECT_NE(moved, 0x80);
  EXPECT_EQ(panel_.Text(1005), text);
  EXPECT_TRUE(writes_.empty());

  PressAndRelease(slider);
  const QString shown = Hex(moved, 2);
  EXPECT_EQ(writes_, (std::vector<Write>{{1005, static_cast<unsigned>(moved), shown, moved}}));
}

INSTANTIATE_TEST_SUITE_P(
    HexFields, SliderMove,
    ::testing::Values(Move{"ArrowKey", [](QSlider* s) { QTest::keyClick(s, Qt::Key_Right); }},
                      Move{"PageKey", [](QSlider* s) { QTest::keyClick(s, Qt::Key_PageDown); }},
                      Move{"EndKey", [](QSlider* s) { QTest::keyClick(s, Qt::Key_End); }},
                      Move{"Wheel", WheelUp}, Move{"ClickBesideThumb", ClickBesideThumb}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFields, WindowSlidersTakeTheirOwnPath) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  for (const auto& [slider, paired] : {std::pair{1020, 1025}, std::pair{1021, 1030},
                                       std::pair{1022, 1031}, std::pair{1023, 1032}}) {
    SCOPED_TRACE(slider);
    std::vector<int> released;
    dialog.SetShown(slider, true);
    dialog.SetSliderRule(slider, [&](int position) { released.push_back(position); });
    dialog.Slider(slider)->setRange(0, 3);
    dialog.SetSliderPosition(slider, 0);
    const QString shown = panel_.Text(paired);

    panel_.DragSlider(slider, 2);
    dialog.Slider(slider)->setFocus();
    QTest::keyClick(dialog.Slider(slider), Qt::Key_Right);

    EXPECT_EQ(released, std::vector<int>{2});
    // The group's rule, not the dispatch, fills the read-only field.
    EXPECT_EQ(panel_.Text(paired), shown);
    EXPECT_TRUE(writes_.empty());
  }
}

TEST_F(HexFields, BoundTextsFollowAcceptedChangesSoALaterPushShowsTheNewest) {
  CMyBrelin_ControllerDlg& dialog = panel_.dialog();
  Retype(1005, QStringLiteral("3c"));
  panel_.DragSlider(1014, 0x50);
  // Not complete, so not taken: a push shows the field's bound text again.
  const QString bound_1017 = dialog.BoundText(1017);
  Retype(1017, QStringLiteral("7"));

  // The clamp rewrite of another field pushes every bound text.
  Retype(1007, QStringLiteral("ff"));

  EXPECT_EQ(panel_.Text(1007), "90");
  EXPECT_EQ(panel_.Text(1005), "3c");
  EXPECT_EQ(panel_.Text(1016), "50");
  EXPECT_EQ(panel_.Text(1017), bound_1017);
  dialog.Push();
  EXPECT_EQ(panel_.Text(1005), "3c");
  EXPECT_EQ(panel_.Text(1016), "50");
}

}  // namespace
}  // namespace brelin::testing
