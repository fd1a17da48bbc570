// Sharpness, day/night and brightness on the real dialog: the bytes each control writes, the
// fresh read that keeps the other delay nibble, the enabled and shown states and the refresh.
#include <gtest/gtest.h>

#include <QSlider>
#include <ostream>
#include <string>
#include <vector>

#include "bus_steps.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

RegisterWrite W(std::uint8_t reg, std::uint8_t value) { return {0x30, reg, value}; }
using Steps = std::vector<std::string>;

// The level slider and entry.
struct LevelStates {
  bool slider_shown, field_enabled;
  bool operator==(const LevelStates&) const = default;
};
LevelStates LevelStatesOf(const PanelHarness& panel) {
  return {panel.Shown(kSharpnessSlider), panel.Enabled(kSharpnessField)};
}
std::ostream& operator<<(std::ostream& out, const LevelStates& s) {
  return out << "{" << s.slider_shown << s.field_enabled << "}";
}

// How many of the four threshold and delay sliders are shown and of their fields enabled.
struct SwitchingStates {
  int sliders_shown, fields_enabled;
  bool operator==(const SwitchingStates&) const = default;
};
constexpr SwitchingStates kSwitching{4, 4};
constexpr SwitchingStates kFixedMode{0, 0};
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

TEST(SharpnessGroup, DisableWritesThreeAndClearingWritesZeroWhateverTheRegisterHeld) {
  struct Case {
    const char* registers;
    bool checked_at_start;
    std::uint8_t first, second;
  };
  const Case cases[] = {
      {"7b=d0", false, 0x03, 0x00},
      {"7b=d3", true, 0x00, 0x03},
      {"7b=ff", true, 0x00, 0x03},
      {"7b=fd", false, 0x03, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    ASSERT_EQ(panel.Checked(kSharpnessDisableBox), c.checked_at_start);
    panel.Clear();
    panel.Click(kSharpnessDisableBox);
    EXPECT_EQ(panel.Checked(kSharpnessDisableBox), !c.checked_at_start);
    EXPECT_EQ(LevelStatesOf(panel), (LevelStates{c.checked_at_start, c.checked_at_start}));
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7B, c.first)});
    panel.Clear();
    panel.Click(kSharpnessDisableBox);
    EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked_at_start);
    EXPECT_EQ(LevelStatesOf(panel), (LevelStates{!c.checked_at_start, !c.checked_at_start}));
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7B, c.second)});
  }
}

TEST(SharpnessGroup, DisableStaysCheckedThroughAPushOfAnotherControl) {
  PanelHarness panel;  // day/night automatic: the threshold fields take input
  panel.Start();
  panel.Click(kSharpnessDisableBox);
  // Clamping the threshold makes the dialog push every bound state.
  panel.Retype(kD2nLevelField, "5f");
  ASSERT_EQ(panel.Text(kD2nLevelField), "62");
  EXPECT_TRUE(panel.Checked(kSharpnessDisableBox));
  EXPECT_EQ(LevelStatesOf(panel), (LevelStates{false, false}));
}

TEST(SharpnessGroup, TheLevelGoesToBothLevelRegisters) {
  struct Case {
    const char* keys;
    const char* shown;
    std::uint8_t value;
  };
  const Case cases[] = {{"2a", "1f", 0x1F},
                        {"0c", "0c", 0x0C},
                        {"1F", "1F", 0x1F},
                        {"ff", "1f", 0x1F},
                        {"00", "00", 0x00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PanelHarness panel;
    panel.Start();
    panel.Clear();
    panel.Retype(kSharpnessField, c.keys);
    EXPECT_EQ(panel.Text(kSharpnessField), c.shown);
    EXPECT_EQ(panel.Position(kSharpnessSlider), c.value);
    EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x7C, c.value), W(0x7E, c.value)}));
  }
}

TEST(SharpnessGroup, ReleasingTheLevelSliderWritesBothRegisters) {
  PanelHarness panel;
  panel.Start();
  panel.Clear();
  panel.DragSlider(kSharpnessSlider, 5);
  EXPECT_EQ(panel.Text(kSharpnessField), "05");
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x7C, 0x05), W(0x7E, 0x05)}));
}

TEST(SharpnessGroup, TheSecondLevelRegisterIsWrittenAfterTheFirstFailed) {
  PanelHarness panel("", "send:7c=14");
  panel.Start();
  panel.Clear();
  panel.Retype(kSharpnessField, "0c");
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x7E, 0x0C)});
  EXPECT_EQ(panel.Cached(SharpnessLevelA), 0x0C);
  EXPECT_EQ(panel.Cached(SharpnessLevelB), 0x0C);
}

TEST(DayNightGroup, ClosingTheModeListWritesTheItemsCode) {
  struct Case {
    const char* registers;
    int item;  // -1: the list closes without a new choice
    std::uint8_t written;
    SwitchingStates states;
  };
  const Case cases[] = {
      {"60=03", 0, 0x00, kFixedMode},  {"60=03", 1, 0x02, kFixedMode},
      {"60=03", 2, 0x01, kFixedMode},  {"60=01", 3, 0x03, kSwitching},
      {"60=10", 3, 0x03, kSwitching},  {"60=01", -1, 0x01, kFixedMode},
      {"60=03", -1, 0x03, kSwitching}, {"60=00", -1, 0x00, kFixedMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " item " + std::to_string(c.item));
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
}

TEST(DayNightGroup, AKeyOnTheClosedListWritesNothing) {
  PanelHarness panel("60=01");  // Color
  panel.Start();
  panel.Clear();
  panel.KeyOnClosedList(kDayNightCombo, Qt::Key_Down);
  ASSERT_EQ(panel.Selected(kDayNightCombo), 3);
  EXPECT_TRUE(panel.lines().empty());
  EXPECT_EQ(SwitchingStatesOf(panel), kFixedMode);
}

TEST(DayNightGroup, EachFieldReadsItsRegisterAgainAndWritesOnlyItsOwnBits) {
  struct Case {
    const char* registers;
    int changed_reg;  // the camera changes this register after the start, or -1
    std::uint8_t changed_value;
    int field;
    const char* keys;
    Steps steps;
    const char* shown;
    int slider;
    int position;
  };
  const Case cases[] = {
      {"", -1, 0, kD2nLevelField, "5f", {"read 62", "write 62=62"}, "62", kD2nLevelSlider, 98},
      {"", -1, 0, kD2nLevelField, "91", {"read 62", "write 62=90"}, "90", kD2nLevelSlider, 144},
      {"", -1, 0, kD2nLevelField, "7A", {"read 62", "write 62=7a"}, "7A", kD2nLevelSlider, 0x7A},
      {"", -1, 0, kN2dLevelField, "70", {"read 63", "write 63=70"}, "70", kN2dLevelSlider, 0x70},
      {"", -1, 0, kN2dLevelField, "00", {"read 63", "write 63=62"}, "62", kN2dLevelSlider, 98},
      {"", -1, 0, kBrightnessField, "2f", {"read 8b", "write 8b=1f"}, "1f", kBrightnessSlider, 31},
      {"", -1, 0, kBrightnessField, "0d", {"read 8b", "write 8b=0d"}, "0d", kBrightnessSlider, 13},
      {"64=55", -1, 0, kD2nDelayField, "a", {"read 64", "write 64=5a"}, "a", kD2nDelaySlider, 10},
      {"64=5a", -1, 0, kN2dDelayField, "3", {"read 64", "write 64=3a"}, "3", kN2dDelaySlider, 3},
      // The other nibble is the camera's present one, not the one of the last refresh.
      {"64=55",
       0x64,
       0xC1,
       kD2nDelayField,
       "7",
       {"read 64", "write 64=c7"},
       "7",
       kD2nDelaySlider,
       7},
      {"64=55",
       0x64,
       0xC1,
       kN2dDelayField,
       "E",
       {"read 64", "write 64=e1"},
       "E",
       kN2dDelaySlider,
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.keys + " " + c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    if (c.changed_reg >= 0) {
      panel.camera().SetRegister(static_cast<std::uint8_t>(c.changed_reg), c.changed_value);
    }
    ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
    panel.ClearField(c.field);
    panel.Clear();
    panel.Type(c.field, c.keys);
    EXPECT_EQ(BusSteps(panel.events()), c.steps);
    EXPECT_EQ(panel.Text(c.field), c.shown);
    EXPECT_EQ(panel.Position(c.slider), c.position);
  }
}

TEST(DayNightGroup, ReleasingADelaySliderWritesItsNibbleAsOneDigit) {
  struct Case {
    int slider, position, field;
    const char* shown;
    const char* written;
  };
  const Case cases[] = {{kD2nDelaySlider, 12, kD2nDelayField, "c", "write 64=5c"},
                        {kN2dDelaySlider, 9, kN2dDelayField, "9", "write 64=95"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    PanelHarness panel("64=55");
    panel.Start();
    panel.Clear();
    panel.DragSlider(c.slider, c.position);
    EXPECT_EQ(panel.Text(c.field), c.shown);
    EXPECT_EQ(BusSteps(panel.events()), (Steps{"read 64", c.written}));
  }
}

TEST(DayNightGroup, AnIncompleteOrNonHexEntryTouchesNeitherCameraNorText) {
  struct Case {
    int field;
    const char* keys;
  };
  const Case cases[] = {{kD2nDelayField, "g"},  {kN2dDelayField, " "},  {kD2nLevelField, "5"},
                        {kD2nLevelField, "5x"}, {kN2dLevelField, "g0"}, {kBrightnessField, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " '" + c.keys + "'");
    PanelHarness panel;
    panel.Start();
    ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
    panel.ClearField(c.field);
    panel.Clear();
    panel.Type(c.field, c.keys);
    EXPECT_TRUE(BusSteps(panel.events()).empty());
    EXPECT_EQ(panel.Text(c.field), c.keys);
  }
}

TEST(DayNightGroup, AFailedReadTakesTheKeptBitsFromTheLastKnownByteAndStillWrites) {
  struct Case {
    const char* registers;
    const char* faults;  // the map's read at the start fails, then the field's (after its request)
    int field;
    const char* keys;
    Steps steps;
    int slot;
    std::uint8_t cached;
  };
  const Case cases[] = {
      // The start's read fails too, so the cache holds the map's default 0x55.
      {"64=a7",
       "receive:64=14x2",
       kN2dDelayField,
       "3",
       {"read 64", "write 64=35"},
       DayNightDelays,
       0x35},
      {"64=a7",
       "receive:64=14x2",
       kD2nDelayField,
       "c",
       {"read 64", "write 64=5c"},
       DayNightDelays,
       0x5C},
      {"62=77",
       "receive:62=14x2",
       kD2nLevelField,
       "70",
       {"read 62", "write 62=70"},
       DayToNightLevel,
       0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.keys);
    PanelHarness panel(c.registers, c.faults);
    panel.Start();
    ASSERT_TRUE(panel.Enabled(c.field)) << "a disabled field takes no keys";
    panel.ClearField(c.field);
    panel.Clear();
    panel.Type(c.field, c.keys);
    EXPECT_FALSE(panel.Messages().empty());
    EXPECT_EQ(BusSteps(panel.events()), c.steps);
    EXPECT_EQ(panel.Cached(c.slot), c.cached);
  }
}

TEST(SharpnessDayNightDisplay, DisableIsCheckedExactlyWhenBothLowBitsAreSet) {
  struct Case {
    std::uint8_t mode;
    bool checked;
  };
  const Case cases[] = {{0xD3, true},  {0xD0, false}, {0x03, true}, {0x01, false},
                        {0x02, false}, {0xFF, true},  {0xFC, false}};
  // From both box states, so that the refresh is seen to set and to clear it.
  for (const char* start : {"7b=00", "7b=03"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(start) + " then " + std::to_string(c.mode));
      PanelHarness panel(start);
      panel.Start();
      panel.camera().SetRegister(0x7B, c.mode);
      panel.Click(kConnectButton);
      EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked);
      EXPECT_EQ(LevelStatesOf(panel), (LevelStates{!c.checked, !c.checked}));
      // The box's bound state follows, so a later push keeps it.
      panel.Retype(kD2nLevelField, "5f");
      EXPECT_EQ(panel.Checked(kSharpnessDisableBox), c.checked);
    }
  }
}

TEST(SharpnessDayNightDisplay, TheDayNightModeSelectsItsItemAndSetsTheSwitchingControls) {
  struct Case {
    std::uint8_t mode;
    int selected;
    SwitchingStates states;
  };
  const Case cases[] = {{0x00, 0, kFixedMode}, {0x02, 1, kFixedMode},  {0x01, 2, kFixedMode},
                        {0x03, 3, kSwitching}, {0x10, -1, kFixedMode}, {0x04, -1, kFixedMode},
                        {0x13, -1, kFixedMode}};
  for (const char* start : {"60=00", "60=03"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(start) + " then " + std::to_string(c.mode));
      PanelHarness panel(start);
      panel.Start();
      panel.camera().SetRegister(0x60, c.mode);
      panel.Clear();
      panel.Click(kConnectButton);
      EXPECT_EQ(panel.Selected(kDayNightCombo), c.selected);
      EXPECT_EQ(SwitchingStatesOf(panel), c.states);
      EXPECT_TRUE(panel.Writes().empty());
    }
  }
}

TEST(SharpnessDayNightDisplay, EachSliderAndFieldShowsItsRegister) {
  struct Case {
    int slider, field;
    int position;
    const char* shown;
  };
  // Outside a slider's range the thumb stops at the end and the field shows the true value.
  const Case cases[] = {
      {kSharpnessSlider, kSharpnessField, 11, "0b"},
      {kD2nLevelSlider, kD2nLevelField, 98, "40"},
      {kN2dLevelSlider, kN2dLevelField, 144, "95"},
      {kD2nDelaySlider, kD2nDelayField, 3, "3"},
      {kN2dDelaySlider, kN2dDelayField, 12, "c"},
      {kBrightnessSlider, kBrightnessField, 31, "2a"},
  };
  PanelHarness panel("7c=0b,7e=05,62=40,63=95,64=c3,8b=2a");
  panel.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(panel.Position(c.slider), c.position);
    EXPECT_EQ(panel.Text(c.field), c.shown);
  }
  EXPECT_TRUE(panel.Shown(kBrightnessSlider));
  EXPECT_TRUE(panel.Enabled(kBrightnessField));
}

TEST(SharpnessDayNightDisplay, TheSliderRangesAreTheFieldRanges) {
  struct Case {
    int slider, minimum, maximum;
  };
  const Case cases[] = {{kSharpnessSlider, 0, 31},  {kD2nLevelSlider, 98, 144},
                        {kN2dLevelSlider, 98, 144}, {kD2nDelaySlider, 0, 15},
                        {kN2dDelaySlider, 0, 15},   {kBrightnessSlider, 0, 31}};
  PanelHarness panel;
  panel.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slider);
    EXPECT_EQ(panel.dialog().Slider(c.slider)->minimum(), c.minimum);
    EXPECT_EQ(panel.dialog().Slider(c.slider)->maximum(), c.maximum);
  }
}

}  // namespace
}  // namespace brelin::testing
