// Sharpness, day/night and brightness on the real dialog: the bytes each control writes, the
// fresh read that keeps the other delay nibble, the enabled and shown states and the refresh.
#include <gtest/gtest.h>

#include <QSlider>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

using Steps = std::vector<std::string>;

// The level slider and entry.
struct LevelStates {
  bool slider_shown, field_enabled;
  // The defaulted comparison needs both members to match, so a slider that is hidden while its
  // field stays enabled fails the test.
  bool operator==(const LevelStates&) const = default;
};
// Reads the slider's visibility and the field's enabled state separately. The tests expect the two
// to move together, so they compare with pairs such as {false, false} while the disable box is
// checked.
LevelStates LevelStatesOf(const PanelHarness& panel) {
  return {panel.Shown(kSharpnessSlider), panel.Enabled(kSharpnessField)};
}
// GoogleTest finds this operator by argument-dependent lookup and prints the value when a
// comparison fails. The bools come out as digits: {10} means the slider is shown and the field
// disabled.
std::ostream& operator<<(std::ostream& out, const LevelStates& s) {
  return out << "{" << s.slider_shown << s.field_enabled << "}";
}

// How many of the four threshold and delay sliders are shown and of their fields enabled.
struct SwitchingStates {
  // Counts instead of one flag, so that a partial update shows: three shown sliders match neither
  // kSwitching nor kFixedMode, and the failure message tells how many were reached.
  int sliders_shown, fields_enabled;
  bool operator==(const SwitchingStates&) const = default;
};
// The two valid outcomes: all four sliders and fields are usable under mode code 03, and none
// under the other codes these tests use.
constexpr SwitchingStates kSwitching{4, 4};
constexpr SwitchingStates kFixedMode{0, 0};
// Visits the same four settings in both loops, the sliders for visibility and the fields for the
// enabled state. Brightness is left out on purpose of the count, because the mode tests expect it
// to stay usable in a fixed mode.
SwitchingStates SwitchingStatesOf(const PanelHarness& panel) {
  SwitchingStates states{0, 0};
  for (int slider : {kD2nLevelSlider, kN2dLevelSlider, kD2nDelaySlider, kN2dDelaySlider})
    states.sliders_shown += panel.Shown(slider) ? 1 : 0;
  for (int field : {kD2nLevelField, kN2dLevelField, kD2nDelayField, kN2dDelayField})
    states.fields_enabled += panel.Enabled(field) ? 1 : 0;
  return states;
}
std::ostream& operator<<(std::ostream& out, const SwitchingStates& s) {
  return out << "{sliders " << s.sliders_shown << " fields " << s.fields_enabled << "}";
}

// A register state the dialog starts from before the camera changes under it.
struct RefreshStart {
  // Becomes part of the generated test name, so it may hold letters, digits and underscores alone
  // and must be unique within its table.
  const char* name;
  // Register contents for the harness, written as hex address=value; several pairs are separated
  // by commas, as in kShownRegisters.
  const char* registers;
};

struct DisableClickCase {
  const char* name;
  const char* registers;
  bool checked_at_start;
  // The byte expected in register 7B after the first click and after the second one.
  std::uint8_t first, second;
};

class SharpnessGroupDisableClick : public ::testing::TestWithParam<DisableClickCase> {};

// Clicks the box twice, so every row covers both directions from its own start value. The bytes
// are constants and not a merge with the old value: from d0 the first click writes 03, not d3, and
// the second writes 00.
TEST_P(SharpnessGroupDisableClick, DisableWritesThreeAndClearingWritesZeroWhateverTheRegisterHeld) {
  const DisableClickCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  // An assertion that stops the test, since all later expectations are derived from this start
  // state.
  ASSERT_EQ(panel.Checked(kSharpnessDisableBox), c.checked_at_start);
  // Drops what the start recorded, so that the exact comparison of Writes() below covers the click
  // alone.
  panel.Clear();
  panel.Click(kSharpnessDisableBox);
  EXPECT_EQ(panel.Checked(kSharpnessDisableBox), !c.checked_at_start);
  // The level controls are usable exactly while the box is clear. After one click the box holds
  // the opposite of checked_at_start, so both states equal checked_at_start: from 7b=d3 the click
  // clears the box and {true, true} is expected.
  EXPECT_EQ(LevelStatesOf(panel), (LevelStates{c.checked_at_start, c.checked_at_start}));
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7B, c.first)});
  panel.Clear();
  panel.Click(kSharpnessDisableBox);
  EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked_at_start);
  EXPECT_EQ(LevelStatesOf(panel), (LevelStates{!c.checked_at_start, !c.checked_at_start}));
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7B, c.second)});
}

// Every row has high bits set in the start byte. With low bits alone, a write that kept the old
// high bits would look the same as the constant expected here.
const DisableClickCase kDisableClickCases[] = {
    {.name = "HighBitsWithBothLowBitsClear",
     .registers = "7b=d0",
     .checked_at_start = false,
     .first = 0x03,
     .second = 0x00},
    {.name = "HighBitsWithBothLowBitsSet",
     .registers = "7b=d3",
     .checked_at_start = true,
     .first = 0x00,
     .second = 0x03},
    {.name = "AllBitsSet",
     .registers = "7b=ff",
     .checked_at_start = true,
     .first = 0x00,
     .second = 0x03},
    {.name = "AllBitsButBit1Set",
     .registers = "7b=fd",
     .checked_at_start = false,
     .first = 0x03,
     .second = 0x00},
};

// The lambda turns the row's name into the test's suffix; without it GoogleTest would number the
// rows, and a failure would have to be looked up by its index.
INSTANTIATE_TEST_SUITE_P(Cases, SharpnessGroupDisableClick, ::testing::ValuesIn(kDisableClickCases),
                         [](const ::testing::TestParamInfo<DisableClickCase>& info) {
                           return info.param.name;
                         });

// The click changes the box by user input, and the push then sets it from the dialog's bound
// state. If the click had not reached that state, the push would clear the box again.
TEST(SharpnessGroup, DisableStaysCheckedThroughAPushOfAnotherControl) {
  PanelHarness panel;  // day/night automatic: the threshold fields take input
  panel.Start();
  panel.Click(kSharpnessDisableBox);
  // Clamping the threshold makes the dialog push every bound state.
  panel.Retype(kD2nLevelField, "5f");
  // Shows that the clamp really took place (5f is 95, below the minimum 62, which is 98). Without
  // the clamp there would be no push, and the checks below would prove nothing.
  ASSERT_EQ(panel.Text(kD2nLevelField), "62");
  EXPECT_TRUE(panel.Checked(kSharpnessDisableBox));
  EXPECT_EQ(LevelStatesOf(panel), (LevelStates{false, false}));
}

struct LevelCase {
  const char* name;
  const char* keys;
  // The field's text after typing, compared with its letter case.
  const char* shown;
  // Serves twice: as the slider's position and as the byte written to both registers.
  std::uint8_t value;
};

class SharpnessGroupLevel : public ::testing::TestWithParam<LevelCase> {};

// Typing goes digit by digit, yet exactly two writes are expected, 7C before 7E, so the first
// digit alone must not write. Traced for "2a": 42 is above 31, the text becomes "1f", the slider
// goes to 31 and both registers get 1F.
TEST_P(SharpnessGroupLevel, TheLevelGoesToBothLevelRegisters) {
  const LevelCase& c = GetParam();
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  panel.Retype(kSharpnessField, c.keys);
  EXPECT_EQ(panel.Text(kSharpnessField), c.shown);
  EXPECT_EQ(panel.Position(kSharpnessSlider), c.value);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x7C, c.value), W(0x7E, c.value)}));
}

// The two rows at the maximum differ in what happens to the text. "1F" is in range and keeps its
// capital letter, while "ff" is clamped and replaced by the lowercase "1f".
const LevelCase kLevelCases[] = {
    {.name = "AboveTheMaximumClamped", .keys = "2a", .shown = "1f", .value = 0x1F},
    {.name = "InRange", .keys = "0c", .shown = "0c", .value = 0x0C},
    {.name = "UppercaseMaximumKeptAsTyped", .keys = "1F", .shown = "1F", .value = 0x1F},
    {.name = "FfClamped", .keys = "ff", .shown = "1f", .value = 0x1F},
    {.name = "Zero", .keys = "00", .shown = "00", .value = 0x00},
};

INSTANTIATE_TEST_SUITE_P(Cases, SharpnessGroupLevel, ::testing::ValuesIn(kLevelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           return info.param.name;
                         });

// The same pair of writes reached from the slider. Position 5 must appear as "05", since this
// field takes two digits.
TEST(SharpnessGroup, ReleasingTheLevelSliderWritesBothRegisters) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  panel.DragSlider(kSharpnessSlider, 5);
  EXPECT_EQ(panel.Text(kSharpnessField), "05");
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x7C, 0x05), W(0x7E, 0x05)}));
}

TEST(SharpnessGroup, TheSecondLevelRegisterIsWrittenAfterTheFirstFailed) {
  // No register values are given, so the defaults apply; the second argument makes the send to
  // register 7C fail.
  PanelHarness panel("", "send:7c=14");
  panel.Start();
  panel.Clear();
  panel.Retype(kSharpnessField, "0c");
  EXPECT_FALSE(panel.Messages().empty());
  // The failed send does not appear among the writes. The one entry left shows that an error on
  // the first register does not end the sequence.
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7E, 0x0C)});
  // The cache holds the requested level for both registers, the failed one included, so the two
  // slots stay equal even though the camera took just one of the bytes.
  EXPECT_EQ(panel.Cached(SharpnessLevelA), 0x0C);
  EXPECT_EQ(panel.Cached(SharpnessLevelB), 0x0C);
}

struct ModeListCase {
  const char* name;
  const char* registers;
  int item;  // -1: the list closes without a new choice
  // The code expected in register 60. It is not the item's index: items 1 and 2 stand for codes 02
  // and 01, so a test on items 0 and 3 alone would miss a mix-up.
  std::uint8_t written;
  SwitchingStates states;
};

class DayNightGroupModeList : public ::testing::TestWithParam<ModeListCase> {};

// Closing the list is what writes, not a change of selection: with item -1 the current item's code
// is written again. From 60=01, which is item 2, closing without a choice writes 01.
TEST_P(DayNightGroupModeList, ClosingTheModeListWritesTheItemsCode) {
  const ModeListCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.Clear();
  panel.CloseList(kDayNightCombo, c.item);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x60, c.written)});
  EXPECT_EQ(SwitchingStatesOf(panel), c.states);
  // The brightness controls never depend on the mode.
  EXPECT_TRUE(panel.Shown(kBrightnessSlider));
  EXPECT_TRUE(panel.Enabled(kBrightnessField));
}

// The rows that start from switching and go to a fixed mode show the controls being taken away;
// those that end on item 3 show them coming back. The start value 10 has no item, so there a
// choice is made from an empty selection.
const ModeListCase kModeListCases[] = {
    {.name = "Item0FromSwitching",
     .registers = "60=03",
     .item = 0,
     .written = 0x00,
     .states = kFixedMode},
    {.name = "Item1FromSwitching",
     .registers = "60=03",
     .item = 1,
     .written = 0x02,
     .states = kFixedMode},
    {.name = "Item2FromSwitching",
     .registers = "60=03",
     .item = 2,
     .written = 0x01,
     .states = kFixedMode},
    {.name = "Item3FromItem2",
     .registers = "60=01",
     .item = 3,
     .written = 0x03,
     .states = kSwitching},
    {.name = "Item3FromACodeWithoutItem",
     .registers = "60=10",
     .item = 3,
     .written = 0x03,
     .states = kSwitching},
    {.name = "NoChoiceOnItem2WritesItsCode",
     .registers = "60=01",
     .item = -1,
     .written = 0x01,
     .states = kFixedMode},
    {.name = "NoChoiceOnItem3WritesItsCode",
     .registers = "60=03",
     .item = -1,
     .written = 0x03,
     .states = kSwitching},
    {.name = "NoChoiceOnItem0WritesItsCode",
     .registers = "60=00",
     .item = -1,
     .written = 0x00,
     .states = kFixedMode},
};

INSTANTIATE_TEST_SUITE_P(Cases, DayNightGroupModeList, ::testing::ValuesIn(kModeListCases),
                         [](const ::testing::TestParamInfo<ModeListCase>& info) {
                           return info.param.name;
                         });

// Runs the same change along two paths, a list closed on item 3 and a key press on the closed
// list, and compares the two recordings. The first panel is the reference, so the test needs no
// byte list of its own.
TEST(DayNightGroup, AKeyOnTheClosedListActsAtOnceAsACloseOnItsItem) {
  PanelHarness closed("60=01");  // Color
  closed.Start();
  closed.Clear();
  closed.CloseList(kDayNightCombo, 3);

  PanelHarness panel("60=01");
  panel.Start();
  panel.Clear();
  panel.KeyOnClosedList(kDayNightCombo, Qt::Key_Down);
  // Code 01 is item 2, so one Down key must arrive at item 3, the item the reference panel was
  // closed on. On any other item the comparison would be meaningless.
  ASSERT_EQ(panel.Selected(kDayNightCombo), 3);
  // Two empty recordings would compare equal, so the key must first be seen to write something.
  EXPECT_FALSE(panel.Writes().empty());
  EXPECT_EQ(panel.lines(), closed.lines());
  EXPECT_EQ(SwitchingStatesOf(panel), SwitchingStatesOf(closed));
  // Guards the state comparison in the same way: two panels that both stayed in the fixed mode
  // would also be equal.
  EXPECT_NE(SwitchingStatesOf(panel), kFixedMode);
}

struct FieldWriteCase {
  const char* name;
  const char* registers;
  int changed_reg;  // the camera changes this register after the start, or -1
  // Ignored while changed_reg is -1.
  std::uint8_t changed_value;
  int field;
  const char* keys;
  // The expected bus traffic in order, so a write that came before its read, or a second write,
  // fails the row.
  Steps steps;
  const char* shown;
  int slider;
  int position;
};

class DayNightGroupFieldWrite : public ::testing::TestWithParam<FieldWriteCase> {};

// The order of the setup matters. The camera's register changes after the start, so the dialog's
// copy is out of date, and the recording is cleared after the field is emptied, so that it holds
// the typing alone.
TEST_P(DayNightGroupFieldWrite, EachFieldReadsItsRegisterAgainAndWritesOnlyItsOwnBits) {
  const FieldWriteCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  if (c.changed_reg >= 0) {
    // The register number is an int so that -1 can mean no change; it is narrowed to a byte only
    // after that test.
    panel.camera().SetRegister(static_cast<std::uint8_t>(c.changed_reg), c.changed_value);
  }
  ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
  // Empties the field first, since typed keys would otherwise join the text already there.
  panel.ClearField(c.field);
  panel.Clear();
  panel.Type(c.field, c.keys);
  EXPECT_EQ(BusSteps(panel.events()), c.steps);
  EXPECT_EQ(panel.Text(c.field), c.shown);
  EXPECT_EQ(panel.Position(c.slider), c.position);
}

// The level rows clamp to 62..90 hex, which is 98..144 for the slider: "5f" gives 62 and "91"
// gives 90. The delay rows share register 64, the low nibble for day to night and the high one for
// night to day. With the camera changed from 55 to C1, typing 7 must write c7; the old copy would
// give 57. Typing E in the other field must write e1, not e5.
const FieldWriteCase kFieldWriteCases[] = {
    {.name = "DayToNightLevelClampedToTheMinimum",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kD2nLevelField,
     .keys = "5f",
     .steps = {"read 62", "write 62=62"},
     .shown = "62",
     .slider = kD2nLevelSlider,
     .position = 98},
    {.name = "DayToNightLevelClampedToTheMaximum",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kD2nLevelField,
     .keys = "91",
     .steps = {"read 62", "write 62=90"},
     .shown = "90",
     .slider = kD2nLevelSlider,
     .position = 144},
    {.name = "DayToNightLevelUppercaseKeptAsTyped",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kD2nLevelField,
     .keys = "7A",
     .steps = {"read 62", "write 62=7a"},
     .shown = "7A",
     .slider = kD2nLevelSlider,
     .position = 0x7A},
    {.name = "NightToDayLevelInRange",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kN2dLevelField,
     .keys = "70",
     .steps = {"read 63", "write 63=70"},
     .shown = "70",
     .slider = kN2dLevelSlider,
     .position = 0x70},
    {.name = "NightToDayLevelZeroClampedToTheMinimum",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kN2dLevelField,
     .keys = "00",
     .steps = {"read 63", "write 63=62"},
     .shown = "62",
     .slider = kN2dLevelSlider,
     .position = 98},
    {.name = "BrightnessClampedToTheMaximum",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kBrightnessField,
     .keys = "2f",
     .steps = {"read 8b", "write 8b=1f"},
     .shown = "1f",
     .slider = kBrightnessSlider,
     .position = 31},
    {.name = "BrightnessInRange",
     .registers = "",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kBrightnessField,
     .keys = "0d",
     .steps = {"read 8b", "write 8b=0d"},
     .shown = "0d",
     .slider = kBrightnessSlider,
     .position = 13},
    {.name = "DayToNightDelayKeepsTheHighNibble",
     .registers = "64=55",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kD2nDelayField,
     .keys = "a",
     .steps = {"read 64", "write 64=5a"},
     .shown = "a",
     .slider = kD2nDelaySlider,
     .position = 10},
    {.name = "NightToDayDelayKeepsTheLowNibble",
     .registers = "64=5a",
     .changed_reg = -1,
     .changed_value = 0,
     .field = kN2dDelayField,
     .keys = "3",
     .steps = {"read 64", "write 64=3a"},
     .shown = "3",
     .slider = kN2dDelaySlider,
     .position = 3},
    // The other nibble is the camera's present one, not the one of the last refresh.
    {.name = "DayToNightDelayKeepsTheCamerasNewHighNibble",
     .registers = "64=55",
     .changed_reg = 0x64,
     .changed_value = 0xC1,
     .field = kD2nDelayField,
     .keys = "7",
     .steps = {"read 64", "write 64=c7"},
     .shown = "7",
     .slider = kD2nDelaySlider,
     .position = 7},
    {.name = "NightToDayDelayKeepsTheCamerasNewLowNibble",
     .registers = "64=55",
     .changed_reg = 0x64,
     .changed_value = 0xC1,
     .field = kN2dDelayField,
     .keys = "E",
     .steps = {"read 64", "write 64=e1"},
     .shown = "E",
     .slider = kN2dDelaySlider,
     .position = 14},
};

INSTANTIATE_TEST_SUITE_P(Cases, DayNightGroupFieldWrite, ::testing::ValuesIn(kFieldWriteCases),
                         [](const ::testing::TestParamInfo<FieldWriteCase>& info) {
                           return info.param.name;
                         });

struct DelaySliderCase {
  const char* name;
  // The slider is dragged to this position, and the field is the entry that must follow it.
  int slider, position, field;
  const char* shown;
  const char* written;
};

class DayNightGroupDelaySlider : public ::testing::TestWithParam<DelaySliderCase> {};

// Starts from 55 so that the nibble left alone is visible in the result: position 12 on the
// day-to-night slider gives 5c, and position 9 on the other gives 95. The text is one digit,
// without the leading zero of the two-digit fields.
TEST_P(DayNightGroupDelaySlider, ReleasingADelaySliderWritesItsNibbleAsOneDigit) {
  const DelaySliderCase& c = GetParam();
  PanelHarness panel("64=55");
  panel.Start();
  panel.Clear();
  panel.DragSlider(c.slider, c.position);
  EXPECT_EQ(panel.Text(c.field), c.shown);
  EXPECT_EQ(BusSteps(panel.events()), (Steps{"read 64", c.written}));
}

const DelaySliderCase kDelaySliderCases[] = {
    {.name = "DayToNightLowNibble",
     .slider = kD2nDelaySlider,
     .position = 12,
     .field = kD2nDelayField,
     .shown = "c",
     .written = "write 64=5c"},
    {.name = "NightToDayHighNibble",
     .slider = kN2dDelaySlider,
     .position = 9,
     .field = kN2dDelayField,
     .shown = "9",
     .written = "write 64=95"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DayNightGroupDelaySlider, ::testing::ValuesIn(kDelaySliderCases),
                         [](const ::testing::TestParamInfo<DelaySliderCase>& info) {
                           return info.param.name;
                         });

struct UnfinishedEntryCase {
  const char* name;
  int field;
  const char* keys;
};

class DayNightGroupUnfinishedEntry : public ::testing::TestWithParam<UnfinishedEntryCase> {};

// The entry stays as typed, a character that is not hex included, so the user can correct it. The
// check on the bus steps covers reads too: an entry that cannot be used must not even start the
// read that comes before a write.
TEST_P(DayNightGroupUnfinishedEntry, AnIncompleteOrNonHexEntryTouchesNeitherCameraNorText) {
  const UnfinishedEntryCase& c = GetParam();
  PanelHarness panel;
  panel.Start();
  ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
  panel.ClearField(c.field);
  // Has to follow ClearField, so that whatever emptying the field caused is not counted against
  // the keys.
  panel.Clear();
  panel.Type(c.field, c.keys);
  EXPECT_TRUE(BusSteps(panel.events()).empty());
  EXPECT_EQ(panel.Text(c.field), c.keys);
}

// The rows cover both reasons to wait: too few digits, such as "5" in a two-digit field, and the
// full length with a wrong character, such as "5x" or, in a one-digit delay field, "g".
const UnfinishedEntryCase kUnfinishedEntryCases[] = {
    {.name = "DayToNightDelayNonHexDigit", .field = kD2nDelayField, .keys = "g"},
    {.name = "NightToDayDelaySpace", .field = kN2dDelayField, .keys = " "},
    {.name = "DayToNightLevelOneDigit", .field = kD2nLevelField, .keys = "5"},
    {.name = "DayToNightLevelNonHexSecondDigit", .field = kD2nLevelField, .keys = "5x"},
    {.name = "NightToDayLevelNonHexFirstDigit", .field = kN2dLevelField, .keys = "g0"},
    {.name = "BrightnessOneDigit", .field = kBrightnessField, .keys = "1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DayNightGroupUnfinishedEntry,
                         ::testing::ValuesIn(kUnfinishedEntryCases),
                         [](const ::testing::TestParamInfo<UnfinishedEntryCase>& info) {
                           return info.param.name;
                         });

struct FailedReadCase {
  const char* name;
  const char* registers;
  const char* faults;  // the map's read at the start fails, then the field's (after its request)
  int field;
  const char* keys;
  Steps steps;
  // Which cached register to look at after the write.
  int slot;
  std::uint8_t cached;
};

class DayNightGroupFailedRead : public ::testing::TestWithParam<FailedReadCase> {};

// The fault is set for two reads. The start uses up the first, so the second hits the read that
// typing triggers, and the dialog has not seen the camera's true byte at any time.
TEST_P(DayNightGroupFailedRead, AFailedReadTakesTheKeptBitsFromTheLastKnownByteAndStillWrites) {
  const FailedReadCase& c = GetParam();
  PanelHarness panel(c.registers, c.faults);
  panel.Start();
  ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
  panel.ClearField(c.field);
  panel.Clear();
  panel.Type(c.field, c.keys);
  // The failure is reported to the user although the write goes ahead.
  EXPECT_FALSE(panel.Messages().empty());
  // The failed read is still listed, because its request went out; the write must follow it.
  EXPECT_EQ(BusSteps(panel.events()), c.steps);
  EXPECT_EQ(panel.Cached(c.slot), c.cached);
}

// The camera holds a7, but the cache holds 55, and the kept nibble comes from the cache: typing 3
// gives 35 where a good read would give 37. The level row keeps no bits, so its failed read does
// not affect the byte written.
const FailedReadCase kFailedReadCases[] = {
    // The start's read fails too, so the cache holds the map's default 0x55.
    {.name = "NightToDayDelayOverTheDefaultLowNibble",
     .registers = "64=a7",
     .faults = "receive:64=14x2",
     .field = kN2dDelayField,
     .keys = "3",
     .steps = {"read 64", "write 64=35"},
     .slot = DayNightDelays,
     .cached = 0x35},
    {.name = "DayToNightDelayOverTheDefaultHighNibble",
     .registers = "64=a7",
     .faults = "receive:64=14x2",
     .field = kD2nDelayField,
     .keys = "c",
     .steps = {"read 64", "write 64=5c"},
     .slot = DayNightDelays,
     .cached = 0x5C},
    {.name = "DayToNightLevelWholeByte",
     .registers = "62=77",
     .faults = "receive:62=14x2",
     .field = kD2nLevelField,
     .keys = "70",
     .steps = {"read 62", "write 62=70"},
     .slot = DayToNightLevel,
     .cached = 0x70},
};

INSTANTIATE_TEST_SUITE_P(Cases, DayNightGroupFailedRead, ::testing::ValuesIn(kFailedReadCases),
                         [](const ::testing::TestParamInfo<FailedReadCase>& info) {
                           return info.param.name;
                         });

struct DisableRefreshCase {
  const char* name;
  // The value register 7B takes after the start, before the refresh.
  std::uint8_t mode;
  bool checked;
};

// From both box states, so that the refresh is seen to set and to clear it.
const RefreshStart kDisableRefreshStarts[] = {
    {.name = "FromUnchecked", .registers = "7b=00"},
    {.name = "FromChecked", .registers = "7b=03"},
};

class SharpnessDayNightDisplayDisableRefresh
    : public ::testing::TestWithParam<std::tuple<RefreshStart, DisableRefreshCase>> {};

// The register changes behind the dialog's back, and the click on Connect makes the dialog read it
// again. Retyping 5f afterwards is clamped to 62 and forces a push, which would bring back the old
// box state if the refresh had changed just the widget.
TEST_P(SharpnessDayNightDisplayDisableRefresh, DisableIsCheckedExactlyWhenBothLowBitsAreSet) {
  const auto& [start, c] = GetParam();
  PanelHarness panel(start.registers);
  panel.Start();
  panel.camera().SetRegister(0x7B, c.mode);
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked);
  EXPECT_EQ(LevelStatesOf(panel), (LevelStates{!c.checked, !c.checked}));
  // The box's bound state follows, so a later push keeps it.
  panel.Retype(kD2nLevelField, "5f");
  EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked);
}

// The rule is (value & 03) == 03. D3 and FF pass; 01 and 02 each have one of the bits, and tell
// this rule apart from a test for any low bit.
const DisableRefreshCase kDisableRefreshCases[] = {
    {.name = "BothLowBitsUnderHighBits", .mode = 0xD3, .checked = true},
    {.name = "HighBitsAlone", .mode = 0xD0, .checked = false},
    {.name = "BothLowBitsAlone", .mode = 0x03, .checked = true},
    {.name = "Bit0Alone", .mode = 0x01, .checked = false},
    {.name = "Bit1Alone", .mode = 0x02, .checked = false},
    {.name = "AllBits", .mode = 0xFF, .checked = true},
    {.name = "AllBitsButTheLowTwo", .mode = 0xFC, .checked = false},
};

// Two starts times seven values give fourteen tests, so each value is reached once from a clear
// box and once from a checked one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SharpnessDayNightDisplayDisableRefresh,
    ::testing::Combine(::testing::ValuesIn(kDisableRefreshStarts),
                       ::testing::ValuesIn(kDisableRefreshCases)),
    [](const ::testing::TestParamInfo<std::tuple<RefreshStart, DisableRefreshCase>>& info) {
      // The first name is made a std::string because two C strings cannot be joined with +.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

struct ModeRefreshCase {
  const char* name;
  std::uint8_t mode;
  // The selected item after the refresh, or -1 when the code has no item.
  int selected;
  SwitchingStates states;
};

const RefreshStart kModeRefreshStarts[] = {
    {.name = "FromFixedMode", .registers = "60=00"},
    {.name = "FromSwitching", .registers = "60=03"},
};

class SharpnessDayNightDisplayModeRefresh
    : public ::testing::TestWithParam<std::tuple<RefreshStart, ModeRefreshCase>> {};

// A refresh sets the list by program, which must not act like a choice by the user; the empty
// Writes() at the end checks that.
TEST_P(SharpnessDayNightDisplayModeRefresh,
       TheDayNightModeSelectsItsItemAndSetsTheSwitchingControls) {
  const auto& [start, c] = GetParam();
  PanelHarness panel(start.registers);
  panel.Start();
  panel.camera().SetRegister(0x60, c.mode);
  // Cleared right before the refresh, so the check for no writes covers the refresh and not the
  // start.
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Selected(kDayNightCombo), c.selected);
  EXPECT_EQ(SwitchingStatesOf(panel), c.states);
  EXPECT_TRUE(panel.Writes().empty());
}

// The whole byte must match a code, unlike the disable box, where high bits do not count. 13 ends
// in the same two bits as 03, yet it selects nothing and leaves the switching controls off.
const ModeRefreshCase kModeRefreshCases[] = {
    {.name = "Code00Item0", .mode = 0x00, .selected = 0, .states = kFixedMode},
    {.name = "Code02Item1", .mode = 0x02, .selected = 1, .states = kFixedMode},
    {.name = "Code01Item2", .mode = 0x01, .selected = 2, .states = kFixedMode},
    {.name = "Code03Item3", .mode = 0x03, .selected = 3, .states = kSwitching},
    {.name = "Code10NoItem", .mode = 0x10, .selected = -1, .states = kFixedMode},
    {.name = "Code04NoItem", .mode = 0x04, .selected = -1, .states = kFixedMode},
    {.name = "Code13NoItem", .mode = 0x13, .selected = -1, .states = kFixedMode},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, SharpnessDayNightDisplayModeRefresh,
    ::testing::Combine(::testing::ValuesIn(kModeRefreshStarts),
                       ::testing::ValuesIn(kModeRefreshCases)),
    [](const ::testing::TestParamInfo<std::tuple<RefreshStart, ModeRefreshCase>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The registers every slider and field is shown from at the start.
constexpr const char* kShownRegisters = "7c=0b,7e=05,62=40,63=95,64=c3,8b=2a";

struct ShownValueCase {
  const char* name;
  int slider, field;
  int position;
  const char* shown;
};

class SharpnessDayNightDisplayShownValue : public ::testing::TestWithParam<ShownValueCase> {};

// One register set serves all rows. 7C and 7E differ on purpose, 0b and 05, so the 11 and "0b"
// expected for sharpness can come from 7C alone. Register 64 holds c3, which splits into "3" for
// day to night and "c" for night to day.
TEST_P(SharpnessDayNightDisplayShownValue, EachSliderAndFieldShowsItsRegister) {
  const ShownValueCase& c = GetParam();
  PanelHarness panel(kShownRegisters);
  panel.Start();
  // The slider and the field may disagree. 62=40 is 64, below the minimum 98, so the thumb stands
  // at 98 while the field shows "40"; 8b=2a is 42, so the thumb stops at 31 beside "2a".
  EXPECT_EQ(panel.Position(c.slider), c.position);
  EXPECT_EQ(panel.Text(c.field), c.shown);
}

// Outside a slider's range the thumb stops at the end and the field shows the true value.
const ShownValueCase kShownValueCases[] = {
    {.name = "SharpnessFromTheFirstLevelRegister",
     .slider = kSharpnessSlider,
     .field = kSharpnessField,
     .position = 11,
     .shown = "0b"},
    {.name = "DayToNightLevelBelowTheRange",
     .slider = kD2nLevelSlider,
     .field = kD2nLevelField,
     .position = 98,
     .shown = "40"},
    {.name = "NightToDayLevelAboveTheRange",
     .slider = kN2dLevelSlider,
     .field = kN2dLevelField,
     .position = 144,
     .shown = "95"},
    {.name = "DayToNightDelayLowNibble",
     .slider = kD2nDelaySlider,
     .field = kD2nDelayField,
     .position = 3,
     .shown = "3"},
    {.name = "NightToDayDelayHighNibble",
     .slider = kN2dDelaySlider,
     .field = kN2dDelayField,
     .position = 12,
     .shown = "c"},
    {.name = "BrightnessAboveTheRange",
     .slider = kBrightnessSlider,
     .field = kBrightnessField,
     .position = 31,
     .shown = "2a"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SharpnessDayNightDisplayShownValue,
                         ::testing::ValuesIn(kShownValueCases),
                         [](const ::testing::TestParamInfo<ShownValueCase>& info) {
                           return info.param.name;
                         });

// Nothing is clicked after the start, so the controls must be ready without a choice in the mode
// list.
TEST(SharpnessDayNightDisplay, TheBrightnessControlsAreShownAndEnabledFromTheStart) {
  PanelHarness panel(kShownRegisters);
  panel.Start();
  EXPECT_TRUE(panel.Shown(kBrightnessSlider));
  EXPECT_TRUE(panel.Enabled(kBrightnessField));
}

struct SliderRangeCase {
  const char* name;
  int slider, minimum, maximum;
};

class SharpnessDayNightDisplaySliderRange : public ::testing::TestWithParam<SliderRangeCase> {};

// Asks the Qt sliders themselves for their limits, since a drag or a shown value inside the range
// would not reveal a wrong end.
TEST_P(SharpnessDayNightDisplaySliderRange, TheSliderRangesAreTheFieldRanges) {
  const SliderRangeCase& c = GetParam();
  PanelHarness panel;
  panel.Start();
  EXPECT_EQ(panel.dialog().Slider(c.slider)->minimum(), c.minimum);
  EXPECT_EQ(panel.dialog().Slider(c.slider)->maximum(), c.maximum);
}

// Decimal here, hex in the fields: 98..144 is 62..90, 31 is 1f, and 15 is the largest single
// digit, f. The limits have to change together with the clamped values in the field tables above.
const SliderRangeCase kSliderRangeCases[] = {
    {.name = "Sharpness", .slider = kSharpnessSlider, .minimum = 0, .maximum = 31},
    {.name = "DayToNightLevel", .slider = kD2nLevelSlider, .minimum = 98, .maximum = 144},
    {.name = "NightToDayLevel", .slider = kN2dLevelSlider, .minimum = 98, .maximum = 144},
    {.name = "DayToNightDelay", .slider = kD2nDelaySlider, .minimum = 0, .maximum = 15},
    {.name = "NightToDayDelay", .slider = kN2dDelaySlider, .minimum = 0, .maximum = 15},
    {.name = "Brightness", .slider = kBrightnessSlider, .minimum = 0, .maximum = 31},
};

INSTANTIATE_TEST_SUITE_P(Cases, SharpnessDayNightDisplaySliderRange,
                         ::testing::ValuesIn(kSliderRangeCases),
                         [](const ::testing::TestParamInfo<SliderRangeCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace brelin::testing
