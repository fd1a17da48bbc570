// Shutter, exposure targets, BLC and mirror on the real dialog: the bits each rule writes and
// keeps.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "panel/combo_box.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

// Expected list for a close that sends nothing. It has to stay above the table that copies it,
// because objects at namespace scope in one source file are initialised in the order they are
// defined.
const std::vector<RegisterWrite> kNothing;

// Minimum shutter list, maximum shutter field and slider.
struct ShutterStates {
  // The member order matters: the constants below and ShutterStatesOf fill the struct by position,
  // and all three members are bool, so a swapped pair would still compile.
  bool minimum_enabled, maximum_enabled, maximum_slider_shown;
  // The defaulted comparison covers all three members, so one EXPECT_EQ checks the whole
  // combination, including the controls that should stay off.
  bool operator==(const ShutterStates&) const = default;
};
// Also the expected result when the camera code has no item in the list: codes 11, 12 and 13 leave
// all three controls off, just as a fixed speed does.
constexpr ShutterStates kFixedSpeed{false, false, false};
constexpr ShutterStates kAutoLimited{true, true, true};
// Plain auto still uses the minimum shutter list but has no maximum, which is the only difference
// from kAutoLimited.
constexpr ShutterStates kAuto{true, false, false};

// The field is judged by being enabled and the slider by being shown, so a slider that is merely
// greyed out does not count as off here.
ShutterStates ShutterStatesOf(const PanelHarness& panel) {
  return {panel.Enabled(kShutterMinCombo), panel.Enabled(kShutterMaxField),
          panel.Shown(kShutterMaxSlider)};
}

// GoogleTest finds this operator through the namespace of the type and uses it in failure
// messages, so it must stay in the same namespace as ShutterStates. The flags print as digits in
// member order, for example {100} for kAuto.
std::ostream& operator<<(std::ostream& out, const ShutterStates& s) {
  return out << "{" << s.minimum_enabled << s.maximum_enabled << s.maximum_slider_shown << "}";
}

// Exposure target fields and sliders for BLC off, then for BLC on.
struct BlcStates {
  // Filled by position like ShutterStates: first the pair used with BLC off, then the pair used
  // with BLC on.
  bool off_enabled, off_slider_shown, on_enabled, on_slider_shown;
  bool operator==(const BlcStates&) const = default;
};
// The two constants are exact opposites: one target pair is usable at a time, and the other is
// disabled with its slider hidden.
constexpr BlcStates kBlcOff{true, true, false, false};
constexpr BlcStates kBlcOn{false, false, true, true};

// Reads both pairs together, so a test notices when a rule turns one pair on but forgets to turn
// the other off.
BlcStates BlcStatesOf(const PanelHarness& panel) {
  return {panel.Enabled(kAexTargetField), panel.Shown(kAexTargetSlider),
          panel.Enabled(kAexTargetBlcField), panel.Shown(kAexTargetBlcSlider)};
}

std::ostream& operator<<(std::ostream& out, const BlcStates& s) {
  return out << "{" << s.off_enabled << s.off_slider_shown << s.on_enabled << s.on_slider_shown
             << "}";
}

// Register 04 holds the mirror in bit 7, the shutter code in bits 6 to 3 and the white-balance
// mode in bits 2 to 0.
struct ShutterChoiceCase {
  const char* name;
  const char* registers;
  // Position in the list, which is not always the code. Items 0 to 10 equal their codes, but item
  // 11 stands for code 14 and item 12 for code 15, since the codes between have no item.
  int index;
  // The whole byte expected on the wire, not just the shutter bits, so damage to the mirror or
  // white-balance bits shows up as a wrong value.
  std::uint8_t written;
  ShutterStates states;
};

// The code is shifted left by three: item 4 gives 4 << 3 = 0x20, and item 11 gives 14 << 3 = 0x70.
// The bits to keep are those under mask 0x87: starting from 0xe5 they are 0x85, so item 11 gives
// 0x85 | 0x70 = 0xF5. Register texts are hexadecimal without a prefix.
const ShutterChoiceCase kShutterChoiceCases[] = {
    {.name = "AutoLimitedOverAuto",
     .registers = "04=78",
     .index = 11,
     .written = 0x70,
     .states = kAutoLimited},
    {.name = "AutoOverAuto", .registers = "04=78", .index = 12, .written = 0x78, .states = kAuto},
    {.name = "OneTwoHundredFiftiethOverAuto",
     .registers = "04=78",
     .index = 2,
     .written = 0x10,
     .states = kFixedSpeed},
    {.name = "OneThousandthOverAuto",
     .registers = "04=78",
     .index = 4,
     .written = 0x20,
     .states = kFixedSpeed},
    {.name = "OneTenThousandthOverAuto",
     .registers = "04=78",
     .index = 7,
     .written = 0x38,
     .states = kFixedSpeed},
    {.name = "LastFixedSpeedOverAuto",
     .registers = "04=78",
     .index = 10,
     .written = 0x50,
     .states = kFixedSpeed},
    {.name = "AutoOverCodeZero",
     .registers = "04=00",
     .index = 12,
     .written = 0x78,
     .states = kAuto},
    // Mirror on, no shutter item (code 12), white-balance mode 5.
    {.name = "FirstSpeedKeepsMirrorAndMode",
     .registers = "04=e5",
     .index = 0,
     .written = 0x85,
     .states = kFixedSpeed},
    {.name = "AutoLimitedKeepsMirrorAndMode",
     .registers = "04=e5",
     .index = 11,
     .written = 0xF5,
     .states = kAutoLimited},
    {.name = "AutoKeepsMirrorAndMode",
     .registers = "04=e5",
     .index = 12,
     .written = 0xFD,
     .states = kAuto},
    {.name = "OneFiveThousandthKeepsMirrorAndModeSeven",
     .registers = "04=87",
     .index = 6,
     .written = 0xB7,
     .states = kFixedSpeed},
};

class ShutterGroupShutterChoice : public ::testing::TestWithParam<ShutterChoiceCase> {};

// Writes are compared as a complete list, so a second or missing write fails as well as a wrong
// byte. The AutoOverAuto row shows that choosing the item already selected still writes it.
TEST_P(ShutterGroupShutterChoice, ChoosingAShutterWritesItsCodeAndKeepsMirrorAndWhiteBalanceBits) {
  const ShutterChoiceCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  // Clearing between start and action leaves just the effects of the choice to be compared.
  panel.Clear();
  panel.CloseList(kShutterCombo, c.index);
  EXPECT_EQ(panel.Selected(kShutterCombo), c.index);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, c.written)});
  EXPECT_EQ(ShutterStatesOf(panel), c.states);
}

// The last argument turns each row's name into the test name. GoogleTest requires these names to
// be unique within the suite and made of letters, digits and underscores, which a new row has to
// respect.
INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupShutterChoice, ::testing::ValuesIn(kShutterChoiceCases),
                         [](const ::testing::TestParamInfo<ShutterChoiceCase>& info) {
                           return info.param.name;
                         });

// The panel is never started here: the item texts are there once the dialog exists and do not
// depend on a refresh from the camera.
TEST(ShutterGroup, TheTwoSpeedsBetweenOneThousandthAndOneTwentyThousandthReadDifferently) {
  PanelHarness panel;
  const QComboBox* combo = panel.dialog().Combo(kShutterCombo);
  EXPECT_EQ(combo->itemText(4), "1/1000");
  EXPECT_EQ(combo->itemText(7), "1/10000");
}

struct ShutterRefreshCase {
  const char* name;
  const char* registers;
  // Expected list index, or -1 when the code read from the camera matches no item.
  int selected;
  ShutterStates states;
  bool mirror;
};

// Decoding runs opposite to the choice table: 0xd0 is binary 1 1010 000, so mirror on, code 10,
// mode 0. The rows with nonzero low bits, such as 0x07 and 0x6f, show that the white-balance mode
// must be shifted out before the code is looked up: 0x6f is code 13 with mode 7.
const ShutterRefreshCase kShutterRefreshCases[] = {
    {.name = "CodeZero",
     .registers = "04=00",
     .selected = 0,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeZeroWithWhiteBalanceModeSeven",
     .registers = "04=07",
     .selected = 0,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeSeven",
     .registers = "04=38",
     .selected = 7,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeFour",
     .registers = "04=20",
     .selected = 4,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeTenWithMirror",
     .registers = "04=d0",
     .selected = 10,
     .states = kFixedSpeed,
     .mirror = true},
    {.name = "CodeFourteenIsAutoLimited",
     .registers = "04=70",
     .selected = 11,
     .states = kAutoLimited,
     .mirror = false},
    {.name = "CodeFifteenIsAuto",
     .registers = "04=78",
     .selected = 12,
     .states = kAuto,
     .mirror = false},
    {.name = "AutoWithMirror",
     .registers = "04=f8",
     .selected = 12,
     .states = kAuto,
     .mirror = true},
    // Codes 11, 12 and 13 have no item.
    {.name = "CodeElevenHasNoItem",
     .registers = "04=58",
     .selected = -1,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeTwelveHasNoItem",
     .registers = "04=60",
     .selected = -1,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeThirteenHasNoItem",
     .registers = "04=6f",
     .selected = -1,
     .states = kFixedSpeed,
     .mirror = false},
    {.name = "CodeTwelveWithMirrorHasNoItem",
     .registers = "04=e5",
     .selected = -1,
     .states = kFixedSpeed,
     .mirror = true},
};

class ShutterGroupShutterRefresh : public ::testing::TestWithParam<ShutterRefreshCase> {};

// Selecting an item and ticking the mirror box during a refresh must not count as user actions. If
// they did, the panel would write back what it has just read, and the final check on empty writes
// would fail.
TEST_P(ShutterGroupShutterRefresh, TheRefreshSelectsTheShutterOfTheCameraCode) {
  const ShutterRefreshCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  EXPECT_EQ(panel.Selected(kShutterCombo), c.selected);
  EXPECT_EQ(ShutterStatesOf(panel), c.states);
  EXPECT_EQ(panel.Checked(kMirrorBox), c.mirror);
  EXPECT_TRUE(panel.Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupShutterRefresh,
                         ::testing::ValuesIn(kShutterRefreshCases),
                         [](const ::testing::TestParamInfo<ShutterRefreshCase>& info) {
                           return info.param.name;
                         });

// Covers a second refresh on a panel that already has states, which the table above cannot do
// because each row starts a new panel. Without an item to select, the states of the former choice
// could otherwise stay behind.
TEST(ShutterGroup, ARefreshAfterAChoiceWithoutItemClearsTheStates) {
  PanelHarness panel("04=70");
  panel.Start();
  // Proves that the controls were on before, since a panel that never enabled them would pass the
  // later check for no reason.
  ASSERT_EQ(ShutterStatesOf(panel), kAutoLimited);
  // Changes the byte on the camera side without the panel knowing; 0x60 is code 12, which has no
  // item. The panel learns of it only through the click on the connect button.
  panel.camera().SetRegister(0x04, 0x60);
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Selected(kShutterCombo), -1);
  EXPECT_EQ(ShutterStatesOf(panel), kFixedSpeed);
  EXPECT_TRUE(panel.Writes().empty());
}

struct ListClosedWithoutChoiceCase {
  const char* name;
  const char* registers;
  int combo;
  // Holds one write when an item was selected before the close, and none when the selection was
  // -1.
  std::vector<RegisterWrite> writes;
};

// The byte written again is complete: with 05=a5 the minimum list rewrites 0xA5, so the maximum
// 0x25 survives. That row also sets register 04 to 0x78, because auto enables the minimum shutter
// list.
const ListClosedWithoutChoiceCase kListClosedWithoutChoiceCases[] = {
    {.name = "ShutterWrittenAgain",
     .registers = "04=70",
     .combo = kShutterCombo,
     .writes = {W(0x04, 0x70)}},
    {.name = "ShutterWithoutItemWritesNothing",
     .registers = "04=e5",
     .combo = kShutterCombo,
     .writes = kNothing},
    {.name = "MinimumShutterWrittenAgain",
     .registers = "04=78,05=a5",
     .combo = kShutterMinCombo,
     .writes = {W(0x05, 0xA5)}},
    {.name = "BlcWrittenAgain",
     .registers = "13=03",
     .combo = kBlcCombo,
     .writes = {W(0x13, 0x03)}},
    {.name = "BlcWithoutItemWritesNothing",
     .registers = "13=07",
     .combo = kBlcCombo,
     .writes = kNothing},
};

class ShutterGroupListClosedWithoutChoice
    : public ::testing::TestWithParam<ListClosedWithoutChoiceCase> {};

TEST_P(ShutterGroupListClosedWithoutChoice,
       ClosingAListWithoutAChoiceWritesTheSelectionAgainOrNothingWithoutOne) {
  const ListClosedWithoutChoiceCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  // The selection and both sets of states are taken before the close, so the test can show that
  // nothing visible moved, whatever the starting register was.
  const int selected = panel.Selected(c.combo);
  const ShutterStates shutter = ShutterStatesOf(panel);
  const BlcStates blc = BlcStatesOf(panel);
  panel.Clear();
  // An index of -1 closes the list without choosing an item.
  panel.CloseList(c.combo, -1);
  EXPECT_EQ(panel.Writes(), c.writes);
  EXPECT_EQ(panel.Selected(c.combo), selected);
  EXPECT_EQ(ShutterStatesOf(panel), shutter);
  EXPECT_EQ(BlcStatesOf(panel), blc);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupListClosedWithoutChoice,
                         ::testing::ValuesIn(kListClosedWithoutChoiceCases),
                         [](const ::testing::TestParamInfo<ListClosedWithoutChoiceCase>& info) {
                           return info.param.name;
                         });

struct KeyOnClosedListCase {
  const char* name;
  const char* registers;
  int combo;
  // The item reached by one press of the down key, so it must be the one right after the item the
  // registers select, or 0 when they select none.
  int selected_after_key;
  // The single write that closing the list on that item produces, and that the key must produce as
  // well.
  RegisterWrite at_close;
};

// In each row the starting byte and the expected one differ by one list step. For example, 04=10
// is code 2, the key moves to item 3, and 3 << 3 gives 0x18. For the minimum shutter the step from
// item 0 to 1 sets bit 7, so 0x25 becomes 0xA5.
const KeyOnClosedListCase kKeyOnClosedListCases[] = {
    // no item, then the first: code 0
    {.name = "ShutterFromNoItemToTheFirst",
     .registers = "04=60",
     .combo = kShutterCombo,
     .selected_after_key = 0,
     .at_close = W(0x04, 0x00)},
    {.name = "ShutterToTheNextSpeed",
     .registers = "04=10",
     .combo = kShutterCombo,
     .selected_after_key = 3,
     .at_close = W(0x04, 0x18)},
    {.name = "ShutterToTheLastFixedSpeed",
     .registers = "04=48",
     .combo = kShutterCombo,
     .selected_after_key = 10,
     .at_close = W(0x04, 0x50)},
    {.name = "MinimumShutterSetsBitSeven",
     .registers = "04=78,05=25",
     .combo = kShutterMinCombo,
     .selected_after_key = 1,
     .at_close = W(0x05, 0xA5)},
    {.name = "BlcFromOffToEven",
     .registers = "13=00",
     .combo = kBlcCombo,
     .selected_after_key = 1,
     .at_close = W(0x13, 0x01)},
};

class ShutterGroupKeyOnClosedList : public ::testing::TestWithParam<KeyOnClosedListCase> {};

// A key that changes the closed list acts at once, as closing the list on the new item does.
TEST_P(ShutterGroupKeyOnClosedList, AKeyOnAClosedListActsAtOnceAsACloseOnItsItem) {
  const KeyOnClosedListCase& c = GetParam();
  // This panel is the reference: it reaches the same item by closing the list. The keyed panel is
  // then compared with it, so the expected lines and states need not be spelled out in the table.
  PanelHarness closed(c.registers);
  closed.Start();
  closed.Clear();
  closed.CloseList(c.combo, c.selected_after_key);

  PanelHarness panel(c.registers);
  panel.Start();
  panel.Clear();
  panel.KeyOnClosedList(c.combo, Qt::Key_Down);
  // Stops the test if the key landed elsewhere, because the two panels would then have made
  // different choices and the comparisons below would mean nothing.
  ASSERT_EQ(panel.Selected(c.combo), c.selected_after_key);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.at_close});
  EXPECT_EQ(panel.lines(), closed.lines());
  EXPECT_EQ(ShutterStatesOf(panel), ShutterStatesOf(closed));
  EXPECT_EQ(BlcStatesOf(panel), BlcStatesOf(closed));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupKeyOnClosedList,
                         ::testing::ValuesIn(kKeyOnClosedListCases),
                         [](const ::testing::TestParamInfo<KeyOnClosedListCase>& info) {
                           return info.param.name;
                         });

// Crosses the border between item 10 and item 11, where the states change. The table's shutter
// rows all end on fixed speeds, so they would not notice states that are updated only when the
// list closes.
TEST(ShutterGroup, TheKeyedShutterTakesItsStatesAtOnce) {
  PanelHarness panel("04=50");  // code 10, the last fixed speed
  panel.Start();
  EXPECT_EQ(ShutterStatesOf(panel), kFixedSpeed);
  panel.KeyOnClosedList(kShutterCombo, Qt::Key_Down);
  ASSERT_EQ(panel.Selected(kShutterCombo), 11);
  EXPECT_EQ(ShutterStatesOf(panel), kAutoLimited);
}

struct MirrorCase {
  const char* name;
  const char* registers;
  bool checked_after;
  std::uint8_t written;
};

// Each expected byte is the register with bit 7 inverted: 0xe5 becomes 0x65, and 0x07 becomes
// 0x87. The 0xe5 row matters because its code 12 has no item, so the byte cannot be rebuilt from
// the list's selection.
const MirrorCase kMirrorCases[] = {
    {.name = "OnOverAuto", .registers = "04=78", .checked_after = true, .written = 0xF8},
    {.name = "OffOverAuto", .registers = "04=f8", .checked_after = false, .written = 0x78},
    {.name = "OffKeepsCodeWithoutItemAndMode",
     .registers = "04=e5",
     .checked_after = false,
     .written = 0x65},
    {.name = "OnKeepsCodeZeroAndMode",
     .registers = "04=07",
     .checked_after = true,
     .written = 0x87},
};

class ShutterGroupMirror : public ::testing::TestWithParam<MirrorCase> {};

// The click toggles the box from whatever the refresh showed, so the starting register decides
// whether a row tests switching on or off.
TEST_P(ShutterGroupMirror, MirrorFlipsBitSevenOnly) {
  const MirrorCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.Clear();
  panel.Click(kMirrorBox);
  EXPECT_EQ(panel.Checked(kMirrorBox), c.checked_after);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, c.written)});
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupMirror, ::testing::ValuesIn(kMirrorCases),
                         [](const ::testing::TestParamInfo<MirrorCase>& info) {
                           return info.param.name;
                         });

TEST(ShutterGroup, MirrorClickedTwiceWritesTheByteBack) {
  PanelHarness panel("04=78");
  panel.Start();
  panel.Clear();
  panel.Click(kMirrorBox);
  panel.Click(kMirrorBox);
  // The second write starts from 0xF8, the result of the first. The extra parentheses are needed
  // because the preprocessor does not treat braces as grouping and would split the macro arguments
  // at the commas between the writes.
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x04, 0xF8), W(0x04, 0x78)}));
}

// A push copies the bound values into the controls. If the click had changed only the box and not
// the value behind it, the push would untick it again.
TEST(ShutterGroup, AClickedMirrorSurvivesALaterPush) {
  PanelHarness panel("04=78,02=29");
  panel.Start();
  panel.Click(kMirrorBox);
  // A clamped entry in another group pushes every bound value.
  panel.Retype(kAgcUpperField, "ff");
  // The clamp from ff to 90 is what triggers the push, so without it the check on the box would
  // prove nothing.
  ASSERT_EQ(panel.Text(kAgcUpperField), "90");
  EXPECT_TRUE(panel.Checked(kMirrorBox));
}

// The bytes follow one another from 0x7d, which is auto with white-balance mode 5. Item 11 gives
// 0x75, the mirror 0xF5, item 2 gives 0x80 | 0x10 | 0x05 = 0x95, and the mirror off 0x15. A rule
// working from the byte read at start would bring back old bits; the choice of item 2, for
// instance, would lose the mirror.
TEST(ShutterGroup, EachRuleOnTheSharedByteStartsFromWhatTheOthersWroteLast) {
  PanelHarness panel("04=7d");
  panel.Start();
  panel.Clear();
  panel.CloseList(kShutterCombo, 11);
  panel.Click(kMirrorBox);
  panel.CloseList(kShutterCombo, 2);
  panel.Click(kMirrorBox);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x04, 0x75), W(0x04, 0xF5), W(0x04, 0x95),
                                                        W(0x04, 0x15)}));
  // Checks that the camera ends with the last byte, in addition to the order of the writes.
  EXPECT_EQ(panel.camera().Register(0x04), 0x15);
}

TEST(ShutterGroup, AFailedShutterWriteStillLeadsTheNextReadModifyWrite) {
  // The second argument makes the first send to register 04 fail, while the later one from the
  // mirror click goes through.
  PanelHarness panel("04=78", "send:04=14x1");
  panel.Start();
  panel.Clear();
  panel.CloseList(kShutterCombo, 11);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_FALSE(panel.Messages().empty());
  // A failed send is reported but not rolled back: the list, the states and the cached byte all
  // keep the new choice.
  EXPECT_EQ(panel.Selected(kShutterCombo), 11);
  EXPECT_EQ(ShutterStatesOf(panel), kAutoLimited);
  EXPECT_EQ(panel.Cached(ShutterWbMode), 0x70);

  panel.Clear();
  panel.Click(kMirrorBox);
  // 0xF0 is the cached 0x70 with the mirror bit added. Working from the 0x78 read at start would
  // give 0xF8, so this value shows that the next rule builds on the cached choice, even though the
  // camera never took it.
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, 0xF0)});
}

struct MinimumShutterCase {
  const char* name;
  const char* registers;
  // Item 0 clears bit 7 of register 05 and item 1 sets it; the lower seven bits hold the maximum
  // shutter.
  int index;
  std::uint8_t written;
};

// The maximum passes through untouched even when it is out of range: 0xff has the maximum 0x7f,
// above the highest entry 0x32, and item 0 yields 0x7F rather than a clamped 0x32.
const MinimumShutterCase kMinimumShutterCases[] = {
    {.name = "OneHundredthSetsBitSeven", .registers = "04=78,05=20", .index = 1, .written = 0xA0},
    {.name = "OneFiftiethClearsBitSeven", .registers = "04=78,05=a5", .index = 0, .written = 0x25},
    {.name = "OneHundredthKeepsTheHighestMaximum",
     .registers = "04=78,05=32",
     .index = 1,
     .written = 0xB2},
    {.name = "OneFiftiethKeepsAMaximumAboveTheRange",
     .registers = "04=78,05=ff",
     .index = 0,
     .written = 0x7F},
};

class ShutterGroupMinimumShutter : public ::testing::TestWithParam<MinimumShutterCase> {};

TEST_P(ShutterGroupMinimumShutter, MinimumShutterSetsBitSevenAndKeepsTheMaximum) {
  const MinimumShutterCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.Clear();
  panel.CloseList(kShutterMinCombo, c.index);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, c.written)});
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupMinimumShutter,
                         ::testing::ValuesIn(kMinimumShutterCases),
                         [](const ::testing::TestParamInfo<MinimumShutterCase>& info) {
                           return info.param.name;
                         });

struct MaximumShutterCase {
  const char* name;
  const char* registers;
  const char* typed;
  // What the field shows after typing, in hexadecimal, while the slider position beside it is
  // decimal: 32 in the field is 50 on the slider.
  const char* text;
  int position;
  std::uint8_t written;
};

// Typed values above 0x32 are clamped before the minimum bit is merged in: 40 becomes 0x32, and
// with bit 7 set the write is 0xB2. Typing ff over 0x7f must give 0x32, so bit 7 of the typed
// number does not leak into the minimum bit. Register 04 is 0x70 throughout, since auto limited is
// what enables the field.
const MaximumShutterCase kMaximumShutterCases[] = {
    {.name = "InRangeKeepsTheMinimumBitSet",
     .registers = "04=70,05=a5",
     .typed = "10",
     .text = "10",
     .position = 16,
     .written = 0x90},
    {.name = "InRangeKeepsTheMinimumBitClear",
     .registers = "04=70,05=25",
     .typed = "10",
     .text = "10",
     .position = 16,
     .written = 0x10},
    {.name = "ClampedKeepsTheMinimumBitSet",
     .registers = "04=70,05=80",
     .typed = "40",
     .text = "32",
     .position = 50,
     .written = 0xB2},
    {.name = "ClampedKeepsTheMinimumBitClear",
     .registers = "04=70,05=7f",
     .typed = "ff",
     .text = "32",
     .position = 50,
     .written = 0x32},
    {.name = "ZeroKeepsTheMinimumBitSet",
     .registers = "04=70,05=ff",
     .typed = "00",
     .text = "00",
     .position = 0,
     .written = 0x80},
};

class ShutterGroupMaximumShutter : public ::testing::TestWithParam<MaximumShutterCase> {};

TEST_P(ShutterGroupMaximumShutter, MaximumShutterIsClampedAndKeepsTheMinimumBit) {
  const MaximumShutterCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  // Emptying the field comes before Clear, so that anything it causes is left out of the expected
  // writes and the typing starts from an empty field.
  panel.ClearField(kShutterMaxField);
  panel.Clear();
  panel.Type(kShutterMaxField, c.typed);
  EXPECT_EQ(panel.Text(kShutterMaxField), c.text);
  EXPECT_EQ(panel.Position(kShutterMaxSlider), c.position);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, c.written)});
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupMaximumShutter,
                         ::testing::ValuesIn(kMaximumShutterCases),
                         [](const ::testing::TestParamInfo<MaximumShutterCase>& info) {
                           return info.param.name;
                         });

// The second write must carry the bit set by the first: 0x20 becomes 0xA0 through the list, then
// 40 is clamped to 0x32 and joined with bit 7 to give 0xB2. Using the byte from start would write
// 0x32.
TEST(ShutterGroup, MinimumThenMaximumShutterBuildOnEachOther) {
  PanelHarness panel("04=70,05=20");
  panel.Start();
  panel.Clear();
  panel.CloseList(kShutterMinCombo, 1);
  panel.Retype(kShutterMaxField, "40");
  EXPECT_EQ(panel.Text(kShutterMaxField), "32");
  EXPECT_EQ(panel.Position(kShutterMaxSlider), 50);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x05, 0xA0), W(0x05, 0xB2)}));
}

// Position 20 is 0x14, shown as 14 and written as 0x80 | 0x14 = 0x94. One write is expected for
// the whole drag, not one for each step on the way.
TEST(ShutterGroup, ReleasingTheMaximumShutterSliderKeepsTheMinimumBit) {
  PanelHarness panel("04=70,05=80");
  panel.Start();
  panel.Clear();
  panel.DragSlider(kShutterMaxSlider, 20);
  EXPECT_EQ(panel.Text(kShutterMaxField), "14");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, 0x94)});
}

struct ShutterLimitsRefreshCase {
  const char* name;
  const char* registers;
  const char* text;
  int position;
  int minimum;
};

// The field shows the lower seven bits: 0xa5 gives 25, which is 37 on the slider, and minimum item
// 1. For 0x7f the field shows the true value while the slider stops at its end, 50, so the two can
// disagree after a refresh.
const ShutterLimitsRefreshCase kShutterLimitsRefreshCases[] = {
    {.name = "MinimumBitSetAndAMaximum",
     .registers = "05=a5",
     .text = "25",
     .position = 37,
     .minimum = 1},
    {.name = "MaximumAboveTheRangeStopsTheSlider",
     .registers = "05=7f",
     .text = "7f",
     .position = 50,
     .minimum = 0},
    {.name = "AllZero", .registers = "05=00", .text = "00", .position = 0, .minimum = 0},
    {.name = "MinimumBitSetAndTheHighestMaximum",
     .registers = "05=b2",
     .text = "32",
     .position = 50,
     .minimum = 1},
};

class ShutterGroupShutterLimitsRefresh : public ::testing::TestWithParam<ShutterLimitsRefreshCase> {
};

TEST_P(ShutterGroupShutterLimitsRefresh, TheRefreshShowsTheShutterLimits) {
  const ShutterLimitsRefreshCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  EXPECT_EQ(panel.Text(kShutterMaxField), c.text);
  EXPECT_EQ(panel.Position(kShutterMaxSlider), c.position);
  EXPECT_EQ(panel.Selected(kShutterMinCombo), c.minimum);
  // An out-of-range maximum is displayed but not corrected on the camera; clamping belongs to
  // typing, not to reading.
  EXPECT_TRUE(panel.Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupShutterLimitsRefresh,
                         ::testing::ValuesIn(kShutterLimitsRefreshCases),
                         [](const ::testing::TestParamInfo<ShutterLimitsRefreshCase>& info) {
                           return info.param.name;
                         });

struct BlcChoiceCase {
  const char* name;
  int index;
  BlcStates states;
};

// The item index is itself the register value, without shifting or masking. Every index except 0
// counts as on.
const BlcChoiceCase kBlcChoiceCases[] = {
    {.name = "Off", .index = 0, .states = kBlcOff},
    {.name = "Even", .index = 1, .states = kBlcOn},
    {.name = "UserDefined", .index = 4, .states = kBlcOn},
};

class ShutterGroupBlcChoice : public ::testing::TestWithParam<BlcChoiceCase> {};

TEST_P(ShutterGroupBlcChoice, ChoosingBlcWritesItsIndexAndSwapsTheTargets) {
  const BlcChoiceCase& c = GetParam();
  PanelHarness panel("13=02");
  panel.Start();
  // Starting from mode 2 makes the Off row a real swap of the targets, while the other two rows
  // show that moving between modes that are on leaves the states alone.
  ASSERT_EQ(BlcStatesOf(panel), kBlcOn);
  panel.Clear();
  panel.CloseList(kBlcCombo, c.index);
  EXPECT_EQ(panel.Writes(),
            std::vector<RegisterWrite>{W(0x13, static_cast<std::uint8_t>(c.index))});
  EXPECT_EQ(BlcStatesOf(panel), c.states);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupBlcChoice, ::testing::ValuesIn(kBlcChoiceCases),
                         [](const ::testing::TestParamInfo<BlcChoiceCase>& info) {
                           return info.param.name;
                         });

// Runs both directions on one panel, so controls that switch one way but do not come back are
// caught.
TEST(ShutterGroup, BlcOffAndUserDefinedReverseEachOther) {
  PanelHarness panel("13=00");
  panel.Start();
  ASSERT_EQ(BlcStatesOf(panel), kBlcOff);
  panel.Clear();
  panel.CloseList(kBlcCombo, 4);
  EXPECT_EQ(BlcStatesOf(panel), kBlcOn);
  panel.CloseList(kBlcCombo, 0);
  EXPECT_EQ(BlcStatesOf(panel), kBlcOff);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x13, 0x04), W(0x13, 0x00)}));
}

struct BlcRefreshCase {
  const char* name;
  const char* registers;
  // Becomes -1 for values above 4, which have no item; the states then have to come from the
  // register value, not from the selection.
  int selected;
  BlcStates states;
};

const BlcRefreshCase kBlcRefreshCases[] = {
    {.name = "Off", .registers = "13=00", .selected = 0, .states = kBlcOff},
    {.name = "OnlyCenter", .registers = "13=03", .selected = 3, .states = kBlcOn},
    {.name = "UserDefined", .registers = "13=04", .selected = 4, .states = kBlcOn},
    {.name = "FiveHasNoItem", .registers = "13=05", .selected = -1, .states = kBlcOn},
    {.name = "SevenHasNoItem", .registers = "13=07", .selected = -1, .states = kBlcOn},
    {.name = "FfHasNoItem", .registers = "13=ff", .selected = -1, .states = kBlcOn},
};

class ShutterGroupBlcRefresh : public ::testing::TestWithParam<BlcRefreshCase> {};

// Value 5 selects nothing but still enables the BLC target. A rule based on a selected index above
// 0 would treat -1 as off and fail these rows.
TEST_P(ShutterGroupBlcRefresh, TheRefreshShowsTheBlcModeAnyNonZeroOneAsOn) {
  const BlcRefreshCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  EXPECT_EQ(panel.Selected(kBlcCombo), c.selected);
  EXPECT_EQ(BlcStatesOf(panel), c.states);
  EXPECT_TRUE(panel.Writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupBlcRefresh, ::testing::ValuesIn(kBlcRefreshCases),
                         [](const ::testing::TestParamInfo<BlcRefreshCase>& info) {
                           return info.param.name;
                         });

// As with the shutter, a failed send leaves the list, the states and the cached mode on the new
// choice, here item 2, although no write reached the camera.
TEST(ShutterGroup, AFailedBlcWriteKeepsTheChoiceTheStatesAndTheCachedMode) {
  PanelHarness panel("13=00", "send:13=14");
  panel.Start();
  panel.Clear();
  panel.CloseList(kBlcCombo, 2);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Selected(kBlcCombo), 2);
  EXPECT_EQ(BlcStatesOf(panel), kBlcOn);
  EXPECT_EQ(panel.Cached(BlcMode), 2);
}

struct ExposureTargetTypedCase {
  const char* name;
  const char* registers;
  int field;
  const char* typed;
  int slider;
  int position;
  // A target takes the full byte of its register, so no bits are merged and the write equals the
  // typed number.
  RegisterWrite write;
};

// Each row sets the BLC mode that enables its field, and gives the two targets different values so
// that a mix-up shows. Typed text is hexadecimal, so 5a puts the slider at 90. Uppercase input is
// accepted and stays as typed in the field.
const ExposureTargetTypedCase kExposureTargetTypedCases[] = {
    {.name = "TargetWithBlcOff",
     .registers = "13=00,06=30,09=40",
     .field = kAexTargetField,
     .typed = "80",
     .slider = kAexTargetSlider,
     .position = 128,
     .write = W(0x06, 0x80)},
    {.name = "TargetUppercaseAtTheTop",
     .registers = "13=00,06=30,09=40",
     .field = kAexTargetField,
     .typed = "FF",
     .slider = kAexTargetSlider,
     .position = 255,
     .write = W(0x06, 0xFF)},
    {.name = "BlcTargetWithBlcOn",
     .registers = "13=01,06=30,09=40",
     .field = kAexTargetBlcField,
     .typed = "5a",
     .slider = kAexTargetBlcSlider,
     .position = 90,
     .write = W(0x09, 0x5A)},
};

class ShutterGroupExposureTargetTyped : public ::testing::TestWithParam<ExposureTargetTypedCase> {};

// The complete write list holds one entry, so a write to the other target's register would fail
// the test too.
TEST_P(ShutterGroupExposureTargetTyped, EachExposureTargetWritesOnlyItsOwnRegister) {
  const ExposureTargetTypedCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.ClearField(c.field);
  panel.Clear();
  panel.Type(c.field, c.typed);
  EXPECT_EQ(panel.Text(c.field), c.typed);
  EXPECT_EQ(panel.Position(c.slider), c.position);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.write});
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupExposureTargetTyped,
                         ::testing::ValuesIn(kExposureTargetTypedCases),
                         [](const ::testing::TestParamInfo<ExposureTargetTypedCase>& info) {
                           return info.param.name;
                         });

struct ExposureTargetSliderCase {
  const char* name;
  const char* registers;
  int slider, position, field;
  std::uint8_t reg;
};

// BLC is off for the first row and on for the second, because the slider of the unused target is
// hidden and could not be dragged.
const ExposureTargetSliderCase kExposureTargetSliderCases[] = {
    {.name = "TargetWithBlcOff",
     .registers = "13=00",
     .slider = kAexTargetSlider,
     .position = 200,
     .field = kAexTargetField,
     .reg = 0x06},
    {.name = "BlcTargetWithUserDefinedBlc",
     .registers = "13=04",
     .slider = kAexTargetBlcSlider,
     .position = 17,
     .field = kAexTargetBlcField,
     .reg = 0x09},
};

class ShutterGroupExposureTargetSlider : public ::testing::TestWithParam<ExposureTargetSliderCase> {
};

TEST_P(ShutterGroupExposureTargetSlider, ReleasingAnExposureTargetSliderWritesItsPosition) {
  const ExposureTargetSliderCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  panel.Clear();
  panel.DragSlider(c.slider, c.position);
  // The mouse lands on whole pixels, which may lie a step or two beside the aim.
  const int reached = panel.Position(c.slider);
  // Later checks use the position actually reached, not the one aimed at. The tolerance of 2 keeps
  // a drag that hardly moved or went astray from passing.
  ASSERT_NEAR(reached, c.position, 2);
  // The format gives two lowercase digits with a leading zero if needed, so position 200 must read
  // c8, and 5 would read 05.
  EXPECT_EQ(panel.Text(c.field), QString::asprintf("%02x", reached));
  EXPECT_EQ(panel.Writes(),
            std::vector<RegisterWrite>{W(c.reg, static_cast<std::uint8_t>(reached))});
}

INSTANTIATE_TEST_SUITE_P(Cases, ShutterGroupExposureTargetSlider,
                         ::testing::ValuesIn(kExposureTargetSliderCases),
                         [](const ::testing::TestParamInfo<ExposureTargetSliderCase>& info) {
                           return info.param.name;
                         });

// One refresh fills both targets, although BLC leaves only one pair usable at a time. The values
// differ so that swapped registers would show: 0x30 is 48 and 0xfe is 254.
TEST(ShutterGroup, TheRefreshShowsTheExposureTargets) {
  PanelHarness panel("06=30,09=fe");
  panel.Start();
  EXPECT_EQ(panel.Text(kAexTargetField), "30");
  EXPECT_EQ(panel.Position(kAexTargetSlider), 48);
  EXPECT_EQ(panel.Text(kAexTargetBlcField), "fe");
  EXPECT_EQ(panel.Position(kAexTargetBlcSlider), 254);
  EXPECT_TRUE(panel.Writes().empty());
}

}  // namespace
}  // namespace brelin::testing
