// The gain group on the real dialog: AGC fixed, the 9-bit fixed gain and the two gain limits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

RegisterWrite W(std::uint8_t reg, std::uint8_t value) { return {0x30, reg, value}; }

// The six states that follow "AGC fixed": gain field and slider, lower and upper limit.
struct GainStates {
  bool gain_enabled, gain_slider_shown, lower_enabled, lower_slider_shown, upper_enabled,
      upper_slider_shown;
  bool operator==(const GainStates&) const = default;
};
constexpr GainStates kFixed{true, true, false, false, false, false};
constexpr GainStates kAutomatic{false, false, true, true, true, true};

GainStates StatesOf(const PanelHarness& panel) {
  return {panel.Enabled(kAgcGainField),  panel.Shown(kAgcGainSlider),
          panel.Enabled(kAgcLowerField), panel.Shown(kAgcLowerSlider),
          panel.Enabled(kAgcUpperField), panel.Shown(kAgcUpperSlider)};
}

std::ostream& operator<<(std::ostream& out, const GainStates& s) {
  return out << "{" << s.gain_enabled << s.gain_slider_shown << s.lower_enabled
             << s.lower_slider_shown << s.upper_enabled << s.upper_slider_shown << "}";
}

TEST(GainGroup, ClickingAgcFixedWritesOnlyTheWholeModeByteAndSwapsTheSixStates) {
  PanelHarness panel("02=29,1d=44,1e=08,1b=70,1c=20");
  panel.Start();
  ASSERT_EQ(StatesOf(panel), kAutomatic);
  panel.Clear();

  panel.Click(kAgcFixedBox);
  EXPECT_TRUE(panel.Checked(kAgcFixedBox));
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x02, 0x2B)});
  EXPECT_EQ(StatesOf(panel), kFixed);
  // The fields keep their texts while disabled.
  EXPECT_EQ(panel.Text(kAgcLowerField), "20");
  EXPECT_EQ(panel.Text(kAgcUpperField), "70");
  panel.Clear();

  panel.Click(kAgcFixedBox);
  EXPECT_FALSE(panel.Checked(kAgcFixedBox));
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x02, 0x29)});
  EXPECT_EQ(StatesOf(panel), kAutomatic);
  EXPECT_EQ(panel.Text(kAgcGainField), "144");
  EXPECT_EQ(panel.camera().Register(0x1D), 0x44);
  EXPECT_EQ(panel.camera().Register(0x1E), 0x08);
}

TEST(GainGroup, AClickedStateSurvivesALaterPush) {
  PanelHarness panel("02=29");
  panel.Start();
  panel.Click(kAgcFixedBox);
  // A clamped entry pushes every bound value of the dialog.
  panel.Retype(kAgcGainField, "fff");
  ASSERT_EQ(panel.Text(kAgcGainField), "1ff");
  EXPECT_TRUE(panel.Checked(kAgcFixedBox));
}

TEST(GainGroup, AFailedModeWriteLeavesTheBoxTheStatesAndTheCacheAsClicked) {
  PanelHarness panel("02=29", "send:02=14");
  panel.Start();
  panel.Clear();
  panel.Click(kAgcFixedBox);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_TRUE(panel.Checked(kAgcFixedBox));
  EXPECT_EQ(StatesOf(panel), kFixed);
  EXPECT_EQ(panel.Cached(AgcControl), 0x2B);
  EXPECT_EQ(panel.camera().Register(0x02), 0x29);
}

TEST(GainGroup, OnlyBitOneOfTheModeByteDecidesTheBox) {
  struct Case {
    const char* registers;
    bool fixed;
  };
  for (const Case& c : {Case{"02=02", true}, Case{"02=2b", true}, Case{"02=29", false},
                        Case{"02=00", false}, Case{"02=fd", false}}) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    EXPECT_EQ(panel.Checked(kAgcFixedBox), c.fixed);
    EXPECT_EQ(StatesOf(panel), c.fixed ? kFixed : kAutomatic);
    EXPECT_TRUE(panel.Writes().empty());
    // A push made afterwards keeps the box as the camera had it.
    panel.dialog().Push();
    EXPECT_EQ(panel.Checked(kAgcFixedBox), c.fixed);
  }
}

TEST(GainGroup, TheFieldsAndSlidersShowTheCamerasValues) {
  struct Case {
    const char* registers;
    const char* gain_text;
    int gain_position;
    const char* lower_text;
    int lower_position;
    const char* upper_text;
    int upper_position;
  };
  const Case cases[] = {
      // Only bit 3 of the high register counts.
      {"1d=23,1e=0f,1c=32,1b=50", "123", 291, "32", 50, "50", 98},
      {"1d=ff,1e=f7,1c=00,1b=ff", "0ff", 255, "00", 0, "ff", 144},
      {"1d=00,1e=08,1c=ff,1b=85", "100", 256, "ff", 255, "85", 133},
      {"1d=05,1e=00,1c=9c,1b=62", "005", 5, "9c", 156, "62", 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    EXPECT_EQ(panel.Text(kAgcGainField), c.gain_text);
    EXPECT_EQ(panel.Position(kAgcGainSlider), c.gain_position);
    EXPECT_EQ(panel.Text(kAgcLowerField), c.lower_text);
    EXPECT_EQ(panel.Position(kAgcLowerSlider), c.lower_position);
    EXPECT_EQ(panel.Text(kAgcUpperField), c.upper_text);
    EXPECT_EQ(panel.Position(kAgcUpperSlider), c.upper_position);
    EXPECT_TRUE(panel.Writes().empty());
  }
}

TEST(GainGroup, AFixedGainGoesOutAsLowByteThenBitEightAlone) {
  struct Case {
    const char* registers;
    const char* typed;
    const char* text;
    int position;
    std::uint8_t low, high;
  };
  const Case cases[] = {
      {"02=2b", "123", "123", 291, 0x23, 0x08},
      {"02=2b", "0ff", "0ff", 255, 0xFF, 0x00},
      {"02=2b", "100", "100", 256, 0x00, 0x08},
      {"02=2b", "fff", "1ff", 511, 0xFF, 0x08},
      // The high register's other bits are cleared.
      {"02=2b,1d=23,1e=0f", "0ff", "0ff", 255, 0xFF, 0x00},
      {"02=2b,1d=23,1e=f7", "1a0", "1a0", 416, 0xA0, 0x08},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " " + c.typed);
    PanelHarness panel(c.registers);
    panel.Start();
    panel.ClearField(kAgcGainField);
    panel.Clear();
    panel.Type(kAgcGainField, c.typed);
    EXPECT_EQ(panel.Text(kAgcGainField), c.text);
    EXPECT_EQ(panel.Position(kAgcGainSlider), c.position);
    EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x1D, c.low), W(0x1E, c.high)}));
    EXPECT_EQ(panel.camera().Register(0x1E), c.high);
  }
}

TEST(GainGroup, ReleasingTheGainSliderWritesBothRegisters) {
  PanelHarness panel("02=2b");
  panel.Start();
  panel.Clear();
  panel.DragSlider(kAgcGainSlider, 291);
  EXPECT_EQ(panel.Text(kAgcGainField), "123");
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x1D, 0x23), W(0x1E, 0x08)}));
}

TEST(GainGroup, BitEightIsWrittenAlsoWhenTheLowByteFailed) {
  PanelHarness panel("02=2b,1d=05,1e=00", "send:1d=14");
  panel.Start();
  panel.ClearField(kAgcGainField);
  panel.Clear();
  panel.Type(kAgcGainField, "123");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x1E, 0x08)});
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.camera().Register(0x1D), 0x05);
  EXPECT_EQ(panel.camera().Register(0x1E), 0x08);
  // The cache holds what was to be written.
  EXPECT_EQ(panel.Cached(FixedGainLow), 0x23);
  EXPECT_EQ(panel.Cached(FixedGainHigh), 0x08);
  EXPECT_EQ(panel.Text(kAgcGainField), "123");
  EXPECT_EQ(panel.Position(kAgcGainSlider), 291);
}

TEST(GainGroup, TheLimitsWriteTheirWholeBytesClampedToTheirRanges) {
  struct Case {
    int field;
    const char* typed;
    const char* text;
    int slider;
    int position;
    RegisterWrite write;
  };
  const Case cases[] = {
      {kAgcLowerField, "3c", "3c", kAgcLowerSlider, 60, W(0x1C, 0x3C)},
      {kAgcLowerField, "FF", "FF", kAgcLowerSlider, 255, W(0x1C, 0xFF)},
      {kAgcUpperField, "95", "90", kAgcUpperSlider, 144, W(0x1B, 0x90)},
      {kAgcUpperField, "61", "62", kAgcUpperSlider, 98, W(0x1B, 0x62)},
      {kAgcUpperField, "7a", "7a", kAgcUpperSlider, 122, W(0x1B, 0x7A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
    PanelHarness panel("02=29,1b=85,1c=32");
    panel.Start();
    panel.ClearField(c.field);
    panel.Clear();
    panel.Type(c.field, c.typed);
    EXPECT_EQ(panel.Text(c.field), c.text);
    EXPECT_EQ(panel.Position(c.slider), c.position);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.write});
  }
}

TEST(GainGroup, ReleasingALimitSliderWritesItsPosition) {
  struct Case {
    int slider, position, field;
    std::uint8_t reg;
  };
  for (const Case& c : {Case{kAgcLowerSlider, 60, kAgcLowerField, 0x1C},
                        Case{kAgcUpperSlider, 100, kAgcUpperField, 0x1B}}) {
    SCOPED_TRACE(c.slider);
    PanelHarness panel("02=29");
    panel.Start();
    panel.Clear();
    panel.DragSlider(c.slider, c.position);
    // The mouse lands on whole pixels, which may lie a step or two beside the aim.
    const int reached = panel.Position(c.slider);
    ASSERT_NEAR(reached, c.position, 2);
    EXPECT_EQ(panel.Text(c.field), QString::asprintf("%02x", reached));
    EXPECT_EQ(panel.Writes(),
              std::vector<RegisterWrite>{W(c.reg, static_cast<std::uint8_t>(reached))});
  }
}

TEST(GainGroup, AFailedLimitWriteKeepsTheTextAndTheCacheTakesTheValue) {
  PanelHarness panel("02=29,1c=32", "send:1c=14");
  panel.Start();
  panel.ClearField(kAgcLowerField);
  panel.Clear();
  panel.Type(kAgcLowerField, "40");
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kAgcLowerField), "40");
  EXPECT_EQ(panel.Position(kAgcLowerSlider), 64);
  EXPECT_EQ(panel.Cached(AgcLowerLimit), 0x40);
}

}  // namespace
}  // namespace brelin::testing
