// White balance on the real dialog: the mode bits, the gain pair of each mode, push-to-white's
// countdown, the AWB weight and window, and what the controls show when the camera fails.
#include <gtest/gtest.h>

#include <QComboBox>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

using Steps = std::vector<std::string>;

// The gain pairs of the three manual modes, told apart by their values.
constexpr const char* kGains = "42=11,43=12,44=21,45=22,46=31,47=32";

// The result is one comma-separated list of register=value pairs in hex, with the gains first:
// With("04=79") gives "42=11,43=12,44=21,45=22,46=31,47=32,04=79". The explicit std::string is
// needed, since two C strings cannot be joined with +.
std::string With(const std::string& registers) { return std::string(kGains) + "," + registers; }

// The button, both gain sliders and entries, the weight slider and entry, the window sliders.
struct WbStates {
  // True when the button is enabled; whether it is visible is not recorded.
  bool button;
  // For each gain the "shown" flag is about the slider and the "enabled" flag about the entry
  // beside it, so a slider that hides while its entry stays usable shows up as a difference.
  bool red_slider_shown, red_enabled, blue_slider_shown, blue_enabled;
  bool weight_slider_shown, weight_enabled;
  // A count from 0 to 4 rather than four flags. The expected states use only 0 and 4, so a window
  // slider that failed to follow the others gives a number in between and fails the comparison.
  int window_sliders_shown;
  // Compares member by member, so a field added to the struct is checked at once by the tests that
  // compare whole states, and each constant below then needs a value for it.
  bool operator==(const WbStates&) const = default;
};
// The four constants are positional and follow the order of the struct's members: button, red
// slider and entry, blue slider and entry, weight slider and entry, window count. Nearly all of
// them are bools, so a swapped pair would still compile.
constexpr WbStates kAuto1{false, false, false, false, false, false, false, 0};
constexpr WbStates kAuto2{false, false, false, false, false, true, true, 4};
constexpr WbStates kManual{false, true, true, true, true, false, false, 0};
// Differs from kManual only in the button: push-to-white uses the same gain controls, but this is
// the one state in which the button can be pressed.
constexpr WbStates kPushMode{true, true, true, true, true, false, false, 0};

// Takes a snapshot of the dialog as it is now, so it must be called after the action under test.
// The sliders are asked whether they show, the entries and the button whether they are enabled.
WbStates WbStatesOf(const PanelHarness& panel) {
  int windows = 0;
  for (int slider : {kAwbXSlider, kAwbYSlider, kAwbWidthSlider, kAwbHeightSlider})
    windows += panel.Shown(slider) ? 1 : 0;
  // The values must stand in the order of WbStates' members. The compiler would accept two
  // exchanged bools, and the tests would then compare the wrong controls.
  return {panel.Enabled(kPushToWhiteButton), panel.Shown(kRedGainSlider),
          panel.Enabled(kRedGainField),      panel.Shown(kBlueGainSlider),
          panel.Enabled(kBlueGainField),     panel.Shown(kAwbWeightSlider),
          panel.Enabled(kAwbWeightField),    windows};
}

// GoogleTest prints a failed comparison through this operator, which it finds because it lies in
// the same namespace as WbStates; without it the message would show raw bytes. Bools print as 0 or
// 1, slider before entry: kManual reads "{button 0 red 11 blue 11 weight 00 windows 0}".
std::ostream& operator<<(std::ostream& out, const WbStates& s) {
  return out << "{button " << s.button << " red " << s.red_slider_shown << s.red_enabled << " blue "
             << s.blue_slider_shown << s.blue_enabled << " weight " << s.weight_slider_shown
             << s.weight_enabled << " windows " << s.window_sliders_shown << "}";
}

// The reads of a start or Connect that follow the reading of the whole register map.
Steps ReadsAfterTheMap(const PanelHarness& panel) {
  // Works on a local copy of the steps, and the returned list is a copy of its tail, so no
  // iterator outlives the function.
  Steps steps = BusSteps(panel.events());
  // Searches from the back, so that the last "read 8b" counts if there are several. The base() of
  // a reverse iterator points one element past the one found, so the result begins with the step
  // after that read. If there is no such read, base() is the beginning and all steps are returned,
  // which makes a comparison with the two expected gain reads fail visibly.
  auto last_map_read = std::find(steps.rbegin(), steps.rend(), "read 8b");
  return Steps(last_map_read.base(), steps.end());
}

// One closing of the mode list: the mode byte the camera starts with, the item chosen, and the
// exact bus traffic and control states that must follow.
struct ModeListCase {
  const char* name;
  const char* mode_register;
  int item;  // -1: the list closes without a new choice
  // The complete traffic in order, not a selection: an extra read or a repeated write fails the
  // case as well.
  Steps steps;
  WbStates states;
  // Hex text of the gain as kGains sets it. The test raises the camera's gains by 0x80 before the
  // list closes and adds the same amount to this value, so the table can keep the original
  // numbers.
  const char* red;  // nullptr: the gain controls keep what they showed
  const char* blue;
};

class WhiteBalanceGroupModeList : public ::testing::TestWithParam<ModeListCase> {};

// Checks that a choice replaces just the low three bits of register 04, and that a manual mode's
// gains come from the camera and not from the cache. The order matters: the panel starts and fills
// its cache, then the camera's gains change, then the list closes.
TEST_P(WhiteBalanceGroupModeList,
       ClosingTheModeListWritesTheCodeKeepsTheUpperBitsAndReadsThatModesGains) {
  const ModeListCase& c = GetParam();
  PanelHarness panel(With(c.mode_register));
  panel.Start();
  // The camera's gains now differ from the cache: only a fresh read shows these.
  for (std::uint8_t reg = 0x42; reg <= 0x47; ++reg) {
    // Adding 0x80 keeps the six values distinct and within a byte: 0x11 becomes 0x91 and 0x32
    // becomes 0xb2. A panel that showed its cached value would display 11 where 91 is expected.
    panel.camera().SetRegister(reg, static_cast<std::uint8_t>(panel.camera().Register(reg) + 0x80));
  }
  // Taken after the start and before the list closes, for the cases that must leave the gain
  // controls alone. Starting from 04=ab, which is WB3, these are 31 and 32.
  const QString red_before = panel.Text(kRedGainField), blue_before = panel.Text(kBlueGainField);
  // Drops the events of the start, so that the comparison below sees only what closing the list
  // caused.
  panel.Clear();
  panel.CloseList(kWbModeCombo, c.item);
  EXPECT_EQ(BusSteps(panel.events()), c.steps);
  EXPECT_EQ(WbStatesOf(panel), c.states);
  // The automatic modes read no pair here. The old texts must stay although the camera now holds
  // other gains, which also shows that no hidden refresh took place.
  if (c.red == nullptr) {
    EXPECT_EQ(panel.Text(kRedGainField), red_before);
    EXPECT_EQ(panel.Text(kBlueGainField), blue_before);
  } else {
    // The case's text is parsed as hex and raised like the camera's register: "21" gives 0x21 +
    // 0x80 = 0xa1, which is compared as the text "a1" and as slider position 161. QString::number
    // writes lower-case digits without padding, which is enough because these values all have two
    // digits.
    const unsigned red = std::stoul(c.red, nullptr, 16) + 0x80;
    const unsigned blue = std::stoul(c.blue, nullptr, 16) + 0x80;
    EXPECT_EQ(panel.Text(kRedGainField), QString::number(red, 16));
    EXPECT_EQ(panel.Text(kBlueGainField), QString::number(blue, 16));
    EXPECT_EQ(panel.Position(kRedGainSlider), static_cast<int>(red));
    EXPECT_EQ(panel.Position(kBlueGainSlider), static_cast<int>(blue));
  }
}

// The items and the codes in the low three bits differ in order: items 0 to 5 stand for codes 0,
// 4, 1, 2, 3 and 5. The upper five bits are kept, so 0xab with item 1 gives 0xa8 | 4 = 0xac, and
// 0x07 with item 3 gives 0x00 | 2 = 0x02. The cases with item -1 show that closing the list on the
// same mode writes the byte again and, for the manual modes and push-to-white, reads the pair
// again.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupModeList,
    ::testing::Values(ModeListCase{.name = "Auto1FromWb3",
                                   .mode_register = "04=ab",
                                   .item = 0,
                                   .steps = {"write 04=a8"},
                                   .states = kAuto1,
                                   .red = nullptr,
                                   .blue = nullptr},
                      ModeListCase{.name = "Auto2FromWb3",
                                   .mode_register = "04=ab",
                                   .item = 1,
                                   .steps = {"write 04=ac"},
                                   .states = kAuto2,
                                   .red = nullptr,
                                   .blue = nullptr},
                      ModeListCase{.name = "Wb1ReadsTheFirstPair",
                                   .mode_register = "04=ab",
                                   .item = 2,
                                   .steps = {"write 04=a9", "read 42", "read 43"},
                                   .states = kManual,
                                   .red = "11",
                                   .blue = "12"},
                      ModeListCase{.name = "Wb2ReadsTheSecondPair",
                                   .mode_register = "04=78",
                                   .item = 3,
                                   .steps = {"write 04=7a", "read 44", "read 45"},
                                   .states = kManual,
                                   .red = "21",
                                   .blue = "22"},
                      ModeListCase{.name = "Wb3ReadsTheThirdPair",
                                   .mode_register = "04=78",
                                   .item = 4,
                                   .steps = {"write 04=7b", "read 46", "read 47"},
                                   .states = kManual,
                                   .red = "31",
                                   .blue = "32"},
                      ModeListCase{.name = "PushToWhiteReadsTheFirstPair",
                                   .mode_register = "04=78",
                                   .item = 5,
                                   .steps = {"write 04=7d", "read 42", "read 43"},
                                   .states = kPushMode,
                                   .red = "11",
                                   .blue = "12"},
                      ModeListCase{.name = "Wb2FromCodeSevenWithNoUpperBits",
                                   .mode_register = "04=07",
                                   .item = 3,
                                   .steps = {"write 04=02", "read 44", "read 45"},
                                   .states = kManual,
                                   .red = "21",
                                   .blue = "22"},
                      ModeListCase{.name = "PushToWhiteWithAllUpperBits",
                                   .mode_register = "04=f8",
                                   .item = 5,
                                   .steps = {"write 04=fd", "read 42", "read 43"},
                                   .states = kPushMode,
                                   .red = "11",
                                   .blue = "12"},
                      // The same mode once more.
                      ModeListCase{.name = "SameWb2AgainReadsItsPair",
                                   .mode_register = "04=7a",
                                   .item = -1,
                                   .steps = {"write 04=7a", "read 44", "read 45"},
                                   .states = kManual,
                                   .red = "21",
                                   .blue = "22"},
                      ModeListCase{.name = "SameAuto2AgainReadsNoPair",
                                   .mode_register = "04=7c",
                                   .item = -1,
                                   .steps = {"write 04=7c"},
                                   .states = kAuto2,
                                   .red = nullptr,
                                   .blue = nullptr},
                      ModeListCase{.name = "SamePushToWhiteAgainReadsTheFirstPair",
                                   .mode_register = "04=7d",
                                   .item = -1,
                                   .steps = {"write 04=7d", "read 42", "read 43"},
                                   .states = kPushMode,
                                   .red = "11",
                                   .blue = "12"}),
    [](const ::testing::TestParamInfo<ModeListCase>& info) { return info.param.name; });

// Compares two panels that start alike: one closes the list on item 3, the other gets there by a
// key press while the list is closed. Mode byte 0x79 has code 1, which is item 2, so a single Down
// key leads to item 3.
TEST(WhiteBalanceGroup, AKeyOnTheClosedListActsAtOnceAsACloseOnItsItem) {
  PanelHarness closed(With("04=79"));  // WB1:Indoor
  closed.Start();
  closed.Clear();
  closed.CloseList(kWbModeCombo, 3);

  PanelHarness panel(With("04=79"));
  panel.Start();
  panel.Clear();
  panel.KeyOnClosedList(kWbModeCombo, Qt::Key_Down);
  // An ASSERT, because the comparisons below mean nothing if the key led to another item than the
  // one chosen on the first panel.
  ASSERT_EQ(panel.Selected(kWbModeCombo), 3);  // WB2:Fluorescentr
  // Guards the comparison that follows: if neither panel wrote anything, their lines could be
  // equal and the test would pass without showing that the key acted.
  EXPECT_FALSE(panel.Writes().empty());
  EXPECT_EQ(panel.lines(), closed.lines());
  EXPECT_EQ(panel.Cached(ShutterWbMode), closed.Cached(ShutterWbMode));
  EXPECT_EQ(WbStatesOf(panel), WbStatesOf(closed));
  EXPECT_EQ(panel.Text(kRedGainField), closed.Text(kRedGainField));
}

// One gain entry in one mode: the two hex digits typed, the register they must reach and the
// slider that must follow.
struct GainPairCase {
  const char* name;
  const char* mode_register;
  int field;
  const char* keys;
  std::uint8_t reg;
  int slider;
};

class WhiteBalanceGroupGainPair : public ::testing::TestWithParam<GainPairCase> {};

// The entry is the same control in every mode; the selected mode decides which register it writes.
// The gains set by With differ from the typed values, so each case is a real change for both the
// entry and the slider.
TEST_P(WhiteBalanceGroupGainPair, AGainGoesToThePairOfTheSelectedMode) {
  const GainPairCase& c = GetParam();
  PanelHarness panel(With(c.mode_register));
  panel.Start();
  panel.Clear();
  panel.Retype(c.field, c.keys);
  // The typed keys are hex: "a5" is the byte 0xa5, and the slider must stand at 165.
  const auto value = static_cast<std::uint8_t>(std::stoul(c.keys, nullptr, 16));
  // The whole list of writes is compared, so a write to another mode's pair, or a second write of
  // the same value, fails too.
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(c.reg, value)});
  EXPECT_EQ(panel.Position(c.slider), value);
  // The text must keep both digits: a zero stays "00" and is not shortened to "0".
  EXPECT_EQ(panel.Text(c.field), c.keys);
}

// WB1 and push-to-white share the pair 42/43, WB2 has 44/45 and WB3 has 46/47, with red in the
// even register. The values ff and 00 cover both ends of a byte.
INSTANTIATE_TEST_SUITE_P(Cases, WhiteBalanceGroupGainPair,
                         ::testing::Values(GainPairCase{.name = "Wb1Red",
                                                        .mode_register = "04=79",
                                                        .field = kRedGainField,
                                                        .keys = "a5",
                                                        .reg = 0x42,
                                                        .slider = kRedGainSlider},
                                           GainPairCase{.name = "Wb1Blue",
                                                        .mode_register = "04=79",
                                                        .field = kBlueGainField,
                                                        .keys = "a5",
                                                        .reg = 0x43,
                                                        .slider = kBlueGainSlider},
                                           GainPairCase{.name = "Wb2Red",
                                                        .mode_register = "04=7a",
                                                        .field = kRedGainField,
                                                        .keys = "a5",
                                                        .reg = 0x44,
                                                        .slider = kRedGainSlider},
                                           GainPairCase{.name = "Wb2Blue",
                                                        .mode_register = "04=7a",
                                                        .field = kBlueGainField,
                                                        .keys = "a5",
                                                        .reg = 0x45,
                                                        .slider = kBlueGainSlider},
                                           GainPairCase{.name = "Wb3Red",
                                                        .mode_register = "04=7b",
                                                        .field = kRedGainField,
                                                        .keys = "a5",
                                                        .reg = 0x46,
                                                        .slider = kRedGainSlider},
                                           GainPairCase{.name = "Wb3BlueHighest",
                                                        .mode_register = "04=7b",
                                                        .field = kBlueGainField,
                                                        .keys = "ff",
                                                        .reg = 0x47,
                                                        .slider = kBlueGainSlider},
                                           GainPairCase{.name = "PushToWhiteRedZero",
                                                        .mode_register = "04=7d",
                                                        .field = kRedGainField,
                                                        .keys = "00",
                                                        .reg = 0x42,
                                                        .slider = kRedGainSlider},
                                           GainPairCase{.name = "PushToWhiteBlue",
                                                        .mode_register = "04=7d",
                                                        .field = kBlueGainField,
                                                        .keys = "a5",
                                                        .reg = 0x43,
                                                        .slider = kBlueGainSlider}),
                         [](const ::testing::TestParamInfo<GainPairCase>& info) {
                           // GoogleTest makes the test's name from this, so the names within one
                           // suite must be unique and consist of letters, digits or underscores.
                           return info.param.name;
                         });

// Code 3 selects the third pair, so blue goes to register 47. The entry must show the new value,
// and the list holds one write: moving the slider and filling the entry must not each send the
// gain.
TEST(WhiteBalanceGroup, ReleasingAGainSliderWritesItsPositionThroughTheEntry) {
  PanelHarness panel(With("04=7b"));  // WB3:Outdoor
  panel.Start();
  panel.Clear();
  panel.DragSlider(kBlueGainSlider, 0x80);
  EXPECT_EQ(panel.Text(kBlueGainField), "80");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x47, 0x80)});
}

// Without a selected item there is no pair to write to, so a typed gain must not reach a register.
// The slider still follows its entry, from 0x11 to 0x3C for red and from 0x12 to 0x4D for blue.
TEST(WhiteBalanceGroup, AGainTypedWhileNoModeIsSelectedMovesTheSliderAndWritesNothing) {
  PanelHarness panel(With("04=7e"));  // push-to-white still measuring: no item
  panel.Start();
  // Makes sure that the start really left the list without an item; otherwise the test would check
  // an ordinary mode.
  ASSERT_EQ(panel.Selected(kWbModeCombo), -1);
  panel.Clear();
  panel.Retype(kRedGainField, "3c");
  panel.Retype(kBlueGainField, "4d");
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x3C);
  EXPECT_EQ(panel.Position(kBlueGainSlider), 0x4D);
}

// The mode byte before the button is pressed, and the single write the press must cause, in the
// text form of the bus steps.
struct PushToWhiteCase {
  const char* name;
  const char* mode_register;
  const char* written;
};

class WhiteBalanceGroupPushToWhite : public ::testing::TestWithParam<PushToWhiteCase> {};

// Follows one press from the write to the final read. The texts are collected from inside the
// pauses, because the status is back at "P2W = SET" by the time Click returns.
TEST_P(WhiteBalanceGroupPushToWhite,
       PushToWhiteWritesCodeSixCountsDownThenShowsTheMeasuredFirstPair) {
  const PushToWhiteCase& c = GetParam();
  const Steps countdown = {"P2W = ACTIVE 6", "P2W = ACTIVE 5", "P2W = ACTIVE 4", "P2W = ACTIVE 3",
                           "P2W = ACTIVE 2", "P2W = ACTIVE 1", "P2W = ACTIVE 0"};
  PanelHarness panel(With(c.mode_register));
  panel.Start();
  // The same text is expected after the countdown, so it is checked here first as the resting
  // state.
  ASSERT_EQ(panel.Text(kPushToWhiteStatusField), "P2W = SET");
  Steps shown;
  // Runs during each pause of the panel and records what the status shows at that moment. Pauses
  // of another length are left out, so that only the one-second steps of the countdown count.
  panel.on_pause = [&](int milliseconds) {
    if (milliseconds != 1000) return;
    shown.push_back(panel.Text(kPushToWhiteStatusField).toStdString());
    // The camera has measured by the end of the countdown.
    if (shown.size() == 7) {
      // The gains change only in the seventh pause, the one that shows "ACTIVE 0". A panel that
      // read the pair any earlier would still get 11 and 12 and fail the checks for a1 and b2.
      panel.camera().SetRegister(0x42, 0xA1);
      panel.camera().SetRegister(0x43, 0xB2);
    }
  };
  panel.Clear();
  panel.Click(kPushToWhiteButton);
  EXPECT_EQ(shown, countdown);
  // The order is part of the check: the write that starts the measuring, seven pauses of a second
  // each, and only then the two reads. The mode byte is not read back.
  Steps expected = {c.written};
  expected.insert(expected.end(), 7, "pause 1000");
  expected.insert(expected.end(), {"read 42", "read 43"});
  EXPECT_EQ(BusSteps(panel.events()), expected);
  EXPECT_EQ(panel.Text(kPushToWhiteStatusField), "P2W = SET");
  EXPECT_EQ(panel.Text(kRedGainField), "a1");
  EXPECT_EQ(panel.Text(kBlueGainField), "b2");
  EXPECT_EQ(panel.Position(kRedGainSlider), 0xA1);
  EXPECT_EQ(panel.Position(kBlueGainSlider), 0xB2);
  // The list still shows the item, while the camera keeps measuring's code.
  EXPECT_EQ(panel.Selected(kWbModeCombo), 5);
  // The button must be enabled again and the gain controls usable, just as before the press, even
  // though the mode byte now has code 6, which a refresh would show without an item.
  EXPECT_EQ(WbStatesOf(panel), kPushMode);

  // Again from code 6: the low bits become 6 once more.
  panel.Clear();
  // The hook keeps appending to this list, so without clearing it the second countdown would be
  // added to the first and the comparison would see fourteen texts.
  shown.clear();
  panel.Click(kPushToWhiteButton);
  // Only the first step is compared this time. It equals the first press's write because replacing
  // code 6 by code 6 changes nothing: 0x7e stays 0x7e.
  EXPECT_EQ(BusSteps(panel.events()).front(), c.written);
  EXPECT_EQ(shown, countdown);
}

// The low three bits become 6 and the upper five stay: 0x7d gives 0x78 | 6 = 0x7e, 0xf5 gives 0xf6
// and 0x05 gives 0x06.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupPushToWhite,
    ::testing::Values(
        PushToWhiteCase{.name = "UpperBits78", .mode_register = "04=7d", .written = "write 04=7e"},
        PushToWhiteCase{.name = "UpperBitsF0", .mode_register = "04=f5", .written = "write 04=f6"},
        PushToWhiteCase{.name = "NoUpperBits", .mode_register = "04=05", .written = "write 04=06"}),
    [](const ::testing::TestParamInfo<PushToWhiteCase>& info) { return info.param.name; });

TEST(WhiteBalanceGroup, PushToWhiteKeepsWhatTheOtherFieldsShow) {
  PanelHarness panel(With("04=7d"));
  panel.Start();
  // An unfinished entry: the push at the end must not put the older level back.
  panel.Retype(kSharpnessField, "7");
  // Click comes back after the countdown and the reading of the gains, so the next line sees the
  // dialog after all updates of the push.
  panel.Click(kPushToWhiteButton);
  EXPECT_EQ(panel.Text(kSharpnessField), "7");
}

// The keys typed, the text that must remain in the entry, and the number expected both as the
// slider's position and as the byte written.
struct WeightCase {
  const char* name;
  const char* keys;
  const char* shown;
  int position;
};

class WhiteBalanceGroupWeight : public ::testing::TestWithParam<WeightCase> {};

// All numbers are hex, so the limit "forty" is 0x40, or 64. The start value 0x11 is none of the
// expected results, so each case has to change the entry, the slider and the register.
TEST_P(WhiteBalanceGroupWeight, TheWeightEntryClampsToFortyAndWritesTheWholeByte) {
  const WeightCase& c = GetParam();
  PanelHarness panel("04=7c,33=11");  // AUTO2
  panel.Start();
  panel.Clear();
  panel.Retype(kAwbWeightField, c.keys);
  EXPECT_EQ(panel.Text(kAwbWeightField), c.shown);
  EXPECT_EQ(panel.Position(kAwbWeightSlider), c.position);
  // The position doubles as the expected byte: nothing of the old 0x11 may be mixed in, unlike the
  // mode and window registers, where the other bits are kept.
  EXPECT_EQ(panel.Writes(),
            std::vector<RegisterWrite>{W(0x33, static_cast<std::uint8_t>(c.position))});
}

// 41 and ff lie above the limit and come out as 40, while 40 itself passes unchanged, which pins
// the limit to the exact value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupWeight,
    ::testing::Values(
        WeightCase{.name = "JustAboveFortyClamps", .keys = "41", .shown = "40", .position = 0x40},
        WeightCase{.name = "HighestClamps", .keys = "ff", .shown = "40", .position = 0x40},
        WeightCase{.name = "InRange", .keys = "2a", .shown = "2a", .position = 0x2A},
        WeightCase{.name = "FortyItself", .keys = "40", .shown = "40", .position = 0x40},
        WeightCase{.name = "Zero", .keys = "00", .shown = "00", .position = 0}),
    [](const ::testing::TestParamInfo<WeightCase>& info) { return info.param.name; });

// One slider of the AWB window, the position it is dragged to, the entry that must follow it, and
// the complete byte that must be written to register 34.
struct WindowSliderCase {
  const char* name;
  int slider;
  int position;
  int field;
  const char* shown;
  const char* written;
};

class WhiteBalanceGroupWindowSlider : public ::testing::TestWithParam<WindowSliderCase> {};

// Register 34 holds four fields of two bits: from the top X, Y, width and height. The start value
// 0x55 is 01 01 01 01, so each field is 1 and a change to any of the others would show in the
// written byte.
TEST_P(WhiteBalanceGroupWindowSlider, AWindowSliderWritesItsTwoBitsOverTheCachedWindow) {
  const WindowSliderCase& c = GetParam();
  PanelHarness panel("04=7c,34=55");  // AUTO2
  panel.Start();
  // The window is composed from the cache, not read again.
  panel.camera().SetRegister(0x34, 0xAA);
  panel.Clear();
  // The window sliders show only in AUTO2, which the start value 04=7c selects; a drag on a hidden
  // slider would prove nothing.
  ASSERT_TRUE(panel.Shown(c.slider));
  panel.DragSlider(c.slider, c.position);
  // One write and no read. Had the panel taken the camera's 0xAA as its base, Y at 2 would give aa
  // instead of the expected 65.
  EXPECT_EQ(BusSteps(panel.events()), Steps{c.written});
  EXPECT_EQ(panel.Text(c.field), c.shown);
  EXPECT_EQ(panel.Position(c.slider), c.position);
}

// With 0x55 as the base, Y at 2 gives 01 10 01 01 = 65, X at 3 gives 11 01 01 01 = d5 and width at
// 0 gives 01 01 00 01 = 51. X and width are taken to both ends of their range, 0 and 3.
INSTANTIATE_TEST_SUITE_P(Cases, WhiteBalanceGroupWindowSlider,
                         ::testing::Values(WindowSliderCase{.name = "YToTwo",
                                                            .slider = kAwbYSlider,
                                                            .position = 2,
                                                            .field = kAwbYField,
                                                            .shown = "02",
                                                            .written = "write 34=65"},
                                           WindowSliderCase{.name = "HeightToZero",
                                                            .slider = kAwbHeightSlider,
                                                            .position = 0,
                                                            .field = kAwbHeightField,
                                                            .shown = "00",
                                                            .written = "write 34=54"},
                                           WindowSliderCase{.name = "XToThree",
                                                            .slider = kAwbXSlider,
                                                            .position = 3,
                                                            .field = kAwbXField,
                                                            .shown = "03",
                                                            .written = "write 34=d5"},
                                           WindowSliderCase{.name = "WidthToZero",
                                                            .slider = kAwbWidthSlider,
                                                            .position = 0,
                                                            .field = kAwbWidthField,
                                                            .shown = "00",
                                                            .written = "write 34=51"},
                                           WindowSliderCase{.name = "XToZero",
                                                            .slider = kAwbXSlider,
                                                            .position = 0,
                                                            .field = kAwbXField,
                                                            .shown = "00",
                                                            .written = "write 34=15"},
                                           WindowSliderCase{.name = "WidthToThree",
                                                            .slider = kAwbWidthSlider,
                                                            .position = 3,
                                                            .field = kAwbWidthField,
                                                            .shown = "03",
                                                            .written = "write 34=5d"}),
                         [](const ::testing::TestParamInfo<WindowSliderCase>& info) {
                           return info.param.name;
                         });

// Each write must build on the one before it, so the cache has to take over every new byte: 55
// becomes d5 with X at 3, then d4 with height at 0, then f4 with Y at 3. Composing from the start
// value each time would give 54 as the second write.
TEST(WhiteBalanceGroup, SuccessiveWindowSlidersEachKeepTheOthersBits) {
  PanelHarness panel("04=7c,34=55");
  panel.Start();
  ASSERT_EQ(WbStatesOf(panel), kAuto2);
  panel.Clear();
  panel.DragSlider(kAwbXSlider, 3);
  panel.DragSlider(kAwbHeightSlider, 0);
  panel.DragSlider(kAwbYSlider, 3);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas of the list would split the macro's arguments.
  EXPECT_EQ(BusSteps(panel.events()), (Steps{"write 34=d5", "write 34=d4", "write 34=f4"}));
  EXPECT_EQ(panel.Text(kAwbXField), "03");
  EXPECT_EQ(panel.Text(kAwbYField), "03");
  EXPECT_EQ(panel.Text(kAwbHeightField), "00");
}

// The mode the panel starts in, before the camera's mode changes under it.
struct RefreshStart {
  const char* name;
  const char* mode_register;
};

// The mode byte the camera holds at the refresh and all that must show afterwards. The reads are
// those that come after the register map, and red and blue are hex texts from kGains.
struct RefreshModeCase {
  const char* name;
  std::uint8_t mode_register;
  int selected;
  WbStates states;
  Steps reads;
  const char* red;
  const char* blue;
};

using RefreshModeParam = std::tuple<RefreshStart, RefreshModeCase>;

class WhiteBalanceGroupRefreshMode : public ::testing::TestWithParam<RefreshModeParam> {};

// The camera's mode changes behind the panel's back and Connect is pressed. List, control states
// and gains must then match the new mode, whatever the panel showed before.
TEST_P(WhiteBalanceGroupRefreshMode, TheRefreshShowsTheModeItsStatesAndReadsItsGainPairAgain) {
  const auto& [start, c] = GetParam();
  PanelHarness panel(With(start.mode_register));
  panel.Start();
  // Only the mode byte changes, so a different pair of gains on the dialog can come only from the
  // panel picking another pair of registers.
  panel.camera().SetRegister(0x04, c.mode_register);
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Selected(kWbModeCombo), c.selected);
  EXPECT_EQ(WbStatesOf(panel), c.states);
  // The map's own reads are cut off first; what is left must be exactly the two reads of the
  // mode's pair.
  EXPECT_EQ(ReadsAfterTheMap(panel), c.reads);
  EXPECT_EQ(panel.Text(kRedGainField), c.red);
  EXPECT_EQ(panel.Text(kBlueGainField), c.blue);
  EXPECT_EQ(panel.Position(kRedGainSlider), std::stoi(c.red, nullptr, 16));
  EXPECT_EQ(panel.Position(kBlueGainSlider), std::stoi(c.blue, nullptr, 16));
  // Setting the controls during a refresh must not be taken for the user's input and sent back to
  // the camera.
  EXPECT_TRUE(panel.Writes().empty());
}

// Combine runs each of the three starts with each of the eight modes, 24 tests in all. The
// automatic modes read the first pair here, whereas choosing them in the list reads none. Codes 6
// and 7 have no item, yet the gain entries are enabled and the button is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupRefreshMode,
    ::testing::Combine(
        // From three starting modes, so that every state is seen to change.
        ::testing::Values(RefreshStart{.name = "FromAuto1", .mode_register = "04=78"},
                          RefreshStart{.name = "FromAuto2", .mode_register = "04=7c"},
                          RefreshStart{.name = "FromPushToWhite", .mode_register = "04=7d"}),
        ::testing::Values(RefreshModeCase{.name = "Auto1",
                                          .mode_register = 0x78,
                                          .selected = 0,
                                          .states = kAuto1,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"},
                          RefreshModeCase{.name = "Auto2",
                                          .mode_register = 0x7c,
                                          .selected = 1,
                                          .states = kAuto2,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"},
                          RefreshModeCase{.name = "Wb1",
                                          .mode_register = 0x79,
                                          .selected = 2,
                                          .states = kManual,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"},
                          RefreshModeCase{.name = "Wb2",
                                          .mode_register = 0x7a,
                                          .selected = 3,
                                          .states = kManual,
                                          .reads = {"read 44", "read 45"},
                                          .red = "21",
                                          .blue = "22"},
                          RefreshModeCase{.name = "Wb3WithNoUpperBits",
                                          .mode_register = 0x03,
                                          .selected = 4,
                                          .states = kManual,
                                          .reads = {"read 46", "read 47"},
                                          .red = "31",
                                          .blue = "32"},
                          RefreshModeCase{.name = "PushToWhiteWithAllUpperBits",
                                          .mode_register = 0xfd,
                                          .selected = 5,
                                          .states = kPushMode,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"},
                          // No item: the pair push-to-white measures into.
                          RefreshModeCase{.name = "MeasuringCodeSix",
                                          .mode_register = 0x7e,
                                          .selected = -1,
                                          .states = kManual,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"},
                          RefreshModeCase{.name = "CodeSeven",
                                          .mode_register = 0x7f,
                                          .selected = -1,
                                          .states = kManual,
                                          .reads = {"read 42", "read 43"},
                                          .red = "11",
                                          .blue = "12"})),
    [](const ::testing::TestParamInfo<RefreshModeParam>& info) {
      // Joins both names, as in "FromAuto1ToWb2"; each alone would occur several times, and
      // GoogleTest needs unique names. The first one is made a std::string so that + works on the
      // C strings.
      return std::string(std::get<0>(info.param).name) + "To" + std::get<1>(info.param).name;
    });

// The two arrays are in the order X, Y, width, height, which is also the order of the fields in
// register 34 from the top bits down.
struct RefreshWindowCase {
  const char* name;
  const char* registers;
  int weight_position;
  const char* weight;
  int window[4];
  const char* window_texts[4];
};

class WhiteBalanceGroupRefreshWindow : public ::testing::TestWithParam<RefreshWindowCase> {};

// Here the reading done by Start itself is checked, with the panel in AUTO2 so that the weight and
// window sliders are in use.
TEST_P(WhiteBalanceGroupRefreshWindow, TheRefreshShowsStatusWeightAndWindow) {
  const RefreshWindowCase& c = GetParam();
  // The two lists run in parallel with the case's arrays: index i has to mean the same part of the
  // window in all four.
  const int sliders[] = {kAwbXSlider, kAwbYSlider, kAwbWidthSlider, kAwbHeightSlider};
  const int fields[] = {kAwbXField, kAwbYField, kAwbWidthField, kAwbHeightField};
  PanelHarness panel(std::string("04=7c,") + c.registers);
  panel.Start();
  EXPECT_EQ(panel.Text(kPushToWhiteStatusField), "P2W = SET");
  EXPECT_EQ(panel.Position(kAwbWeightSlider), c.weight_position);
  EXPECT_EQ(panel.Text(kAwbWeightField), c.weight);
  for (int i = 0; i < 4; ++i) {
    // The control's number is added to the message, since the loop would otherwise not tell which
    // of the four sliders failed.
    EXPECT_EQ(panel.Position(sliders[i]), c.window[i]) << sliders[i];
    EXPECT_EQ(panel.Text(fields[i]), c.window_texts[i]) << fields[i];
  }
}

// e4 is 11 10 01 00 and gives 3, 2, 1, 0; 1b is 00 01 10 11 and gives the reverse. With four
// different values a mix-up of two fields cannot pass. A weight of 50 read from the camera stays
// "50" in the entry, while the same value typed there would be clamped to 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupRefreshWindow,
    ::testing::Values(RefreshWindowCase{.name = "WeightInRangeWindowFalling",
                                        .registers = "33=2a,34=e4",
                                        .weight_position = 0x2A,
                                        .weight = "2a",
                                        .window = {3, 2, 1, 0},
                                        .window_texts = {"03", "02", "01", "00"}},
                      RefreshWindowCase{.name = "WeightZeroWindowRising",
                                        .registers = "33=00,34=1b",
                                        .weight_position = 0,
                                        .weight = "00",
                                        .window = {0, 1, 2, 3},
                                        .window_texts = {"00", "01", "02", "03"}},
                      // A weight above the slider's range leaves the thumb at its end.
                      RefreshWindowCase{.name = "WeightAboveTheRangeWindowFull",
                                        .registers = "33=50,34=ff",
                                        .weight_position = 0x40,
                                        .weight = "50",
                                        .window = {3, 3, 3, 3},
                                        .window_texts = {"03", "03", "03", "03"}}),
    [](const ::testing::TestParamInfo<RefreshWindowCase>& info) { return info.param.name; });

// One action on a panel whose camera no longer answers, with the gains that must show afterwards
// and the mode byte that must be left in the cache.
struct CameraGoneCase {
  const char* name;
  const char* mode_register;
  std::function<void(PanelHarness&)> action;
  const char* red;
  const char* blue;
  std::uint8_t cached_mode;
};

class WhiteBalanceGroupCameraGone : public ::testing::TestWithParam<CameraGoneCase> {};

// The start succeeds and fills the cache with all three pairs; the camera goes away only then. The
// gains shown afterwards therefore have to come from the cache, and must not turn to zero or
// blank.
TEST_P(WhiteBalanceGroupCameraGone, WhenTheCameraIsGoneTheGainControlsShowTheLastKnownGains) {
  const CameraGoneCase& c = GetParam();
  PanelHarness panel(With(c.mode_register));
  panel.Start();
  // With an empty list of addresses the camera answers at none, so both writes and reads fail from
  // here on.
  panel.camera().SetAddresses({});
  panel.Clear();
  c.action(panel);
  // The failure must be reported to the user; showing the cached gains does not replace the
  // message.
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kRedGainField), c.red);
  EXPECT_EQ(panel.Text(kBlueGainField), c.blue);
  EXPECT_EQ(panel.Position(kRedGainSlider), std::stoi(c.red, nullptr, 16));
  EXPECT_EQ(panel.Position(kBlueGainSlider), std::stoi(c.blue, nullptr, 16));
  // A failed write still leaves the written value in the cache.
  EXPECT_EQ(panel.Cached(ShutterWbMode), c.cached_mode);
}

// The mode change goes from WB1 to WB3: although the write of 0x7B fails, the panel moves on to
// the third pair and shows 31 and 32. Push-to-white leaves code 6 in the cache, 0x7E. The refresh
// writes nothing, so the cached 0x7A must survive the failed reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhiteBalanceGroupCameraGone,
    ::testing::Values(CameraGoneCase{.name = "ModeChange",
                                     .mode_register = "04=79",
                                     .action =
                                         [](PanelHarness& p) { p.CloseList(kWbModeCombo, 4); },
                                     .red = "31",
                                     .blue = "32",
                                     .cached_mode = 0x7B},
                      CameraGoneCase{.name = "PushToWhite",
                                     .mode_register = "04=7d",
                                     .action = [](PanelHarness& p) { p.Click(kPushToWhiteButton); },
                                     .red = "11",
                                     .blue = "12",
                                     .cached_mode = 0x7E},
                      CameraGoneCase{.name = "Refresh",
                                     .mode_register = "04=7a",
                                     .action = [](PanelHarness& p) { p.Click(kConnectButton); },
                                     .red = "21",
                                     .blue = "22",
                                     .cached_mode = 0x7A}),
    [](const ::testing::TestParamInfo<CameraGoneCase>& info) { return info.param.name; });

// Four values are kept apart: 0x21 set at the start, 0x6B typed by the user, 0x99 held by the
// camera later, and zero. Only the typed one may show after a failed read.
TEST(WhiteBalanceGroup, AFailedGainReadShowsTheGainLastWrittenNotTheCamerasOrZero) {
  // Every read of the second red gain fails, also the map's own.
  PanelHarness panel(With("04=7a"), "receive:44=14");
  panel.Start();
  panel.Retype(kRedGainField, "6b");
  // Proves that writing works while reading fails, so the typed value is what the panel last sent
  // and not merely text in the entry.
  ASSERT_EQ(panel.camera().Register(0x44), 0x6B);
  panel.camera().SetRegister(0x44, 0x99);
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kRedGainField), "6b");
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x6B);

  // Removes the messages of the refresh, so that the check below needs a new one from closing the
  // list.
  panel.Clear();
  // Closing on the same WB2 item reads the pair 44/45 again, and the read of 44 fails once more.
  // This second way to the gains must fall back to the same value as the refresh.
  panel.CloseList(kWbModeCombo, -1);
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kRedGainField), "6b");
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x6B);
}

// Only register 44 refuses writes, so the red gain of WB2 fails while the blue one in register 45
// can still be written.
TEST(WhiteBalanceGroup, AFailedGainWriteKeepsTheValueAndTheNextEntryStillWrites) {
  PanelHarness panel(With("04=7a"), "send:44=14");
  panel.Start();
  panel.Clear();
  panel.Retype(kRedGainField, "5a");
  EXPECT_FALSE(panel.Messages().empty());
  // The failed attempt does not appear among the writes, although the cache and the slider have
  // already taken the new value.
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Cached(RedGain2), 0x5A);
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x5A);
  // One failure must not block the panel: the next entry goes out as usual, and the list holds
  // just this write, so the failed red gain is not sent again along with it.
  panel.Retype(kBlueGainField, "6b");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x45, 0x6B)});
}

}  // namespace
}  // namespace brelin::testing
