// The gain group on the real dialog: AGC fixed, the 9-bit fixed gain and the two gain limits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "panel_harness.h"

namespace brelin::testing {
namespace {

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

struct ModeBitCase {
  const char* name;
  const char* registers;
  bool fixed;
};

void PrintTo(const ModeBitCase& c, std::ostream* out) { *out << c.name; }

class GainGroupModeBit : public ::testing::TestWithParam<ModeBitCase> {};

TEST_P(GainGroupModeBit, OnlyBitOneOfTheModeByteDecidesTheBox) {
  const ModeBitCase& c = GetParam();
  PanelHarness panel(c.registers);
  panel.Start();
  EXPECT_EQ(panel.Checked(kAgcFixedBox), c.fixed);
  EXPECT_EQ(StatesOf(panel), c.fixed ? kFixed : kAutomatic);
  EXPECT_TRUE(panel.Writes().empty());
  // A push made afterwards keeps the box as the camera had it.
  panel.dialog().Push();
  EXPECT_EQ(panel.Checked(kAgcFixedBox), c.fixed);
}

const ModeBitCase kModeBitCases[] = {
    {.name = "BitOneAlone", .registers = "02=02", .fixed = true},
    {.name = "BitOneAmongOthers", .registers = "02=2b", .fixed = true},
    {.name = "OthersWithoutBitOne", .registers = "02=29", .fixed = false},
    {.name = "AllClear", .registers = "02=00", .fixed = false},
    {.name = "AllButBitOne", .registers = "02=fd", .fixed = false},
};

INSTANTIATE_TEST_SUITE_P(Cases, GainGroupModeBit, ::testing::ValuesIn(kModeBitCases),
                         [](const ::testing::TestParamInfo<ModeBitCase>& info) {
                           return info.param.name;
                         });

struct ShownValuesCase {
  const char* name;
  const char* registers;
  const char* gain_text;
  int gain_position;
  const char* lower_text;
  int lower_position;
  const char* upper_text;
  int upper_position;
};

void PrintTo(const ShownValuesCase& c, std::ostream* out) { *out << c.name; }

class GainGroupShownValues : public ::testing::TestWithParam<ShownValuesCase> {};

TEST_P(GainGroupShownValues, TheFieldsAndSlidersShowTheCamerasValues) {
  const ShownValuesCase& c = GetParam();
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

const ShownValuesCase kShownValuesCases[] = {
    // Only bit 3 of the high register counts.
    {.name = "OnlyBitThreeOfTheHighRegisterCounts",
     .registers = "1d=23,1e=0f,1c=32,1b=50",
     .gain_text = "123",
     .gain_position = 291,
     .lower_text = "32",
     .lower_position = 50,
     .upper_text = "50",
     .upper_position = 98},
    {.name = "HighRegisterWithoutBitThree",
     .registers = "1d=ff,1e=f7,1c=00,1b=ff",
     .gain_text = "0ff",
     .gain_position = 255,
     .lower_text = "00",
     .lower_position = 0,
     .upper_text = "ff",
     .upper_position = 144},
    {.name = "BitEightAloneAndLowerAtItsTop",
     .registers = "1d=00,1e=08,1c=ff,1b=85",
     .gain_text = "100",
     .gain_position = 256,
     .lower_text = "ff",
     .lower_position = 255,
     .upper_text = "85",
     .upper_position = 133},
    {.name = "SmallGainPaddedToThreeDigits",
     .registers = "1d=05,1e=00,1c=9c,1b=62",
     .gain_text = "005",
     .gain_position = 5,
     .lower_text = "9c",
     .lower_position = 156,
     .upper_text = "62",
     .upper_position = 98},
};

INSTANTIATE_TEST_SUITE_P(Cases, GainGroupShownValues, ::testing::ValuesIn(kShownValuesCases),
                         [](const ::testing::TestParamInfo<ShownValuesCase>& info) {
                           return info.param.name;
                         });

struct FixedGainCase {
  const char* name;
  const char* registers;
  const char* typed;
  const char* text;
  int position;
  std::uint8_t low, high;
};

void PrintTo(const FixedGainCase& c, std::ostream* out) { *out << c.name; }

class GainGroupFixedGain : public ::testing::TestWithParam<FixedGainCase> {};

TEST_P(GainGroupFixedGain, AFixedGainGoesOutAsLowByteThenBitEightAlone) {
  const FixedGainCase& c = GetParam();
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

const FixedGainCase kFixedGainCases[] = {
    {.name = "BitEightAndLowByte",
     .registers = "02=2b",
     .typed = "123",
     .text = "123",
     .position = 291,
     .low = 0x23,
     .high = 0x08},
    {.name = "LowByteAlone",
     .registers = "02=2b",
     .typed = "0ff",
     .text = "0ff",
     .position = 255,
     .low = 0xFF,
     .high = 0x00},
    {.name = "BitEightAlone",
     .registers = "02=2b",
     .typed = "100",
     .text = "100",
     .position = 256,
     .low = 0x00,
     .high = 0x08},
    {.name = "ClampedToTheTop",
     .registers = "02=2b",
     .typed = "fff",
     .text = "1ff",
     .position = 511,
     .low = 0xFF,
     .high = 0x08},
    // The high register's other bits are cleared.
    {.name = "OtherHighBitsClearedWithoutBitEight",
     .registers = "02=2b,1d=23,1e=0f",
     .typed = "0ff",
     .text = "0ff",
     .position = 255,
     .low = 0xFF,
     .high = 0x00},
    {.name = "OtherHighBitsClearedWithBitEight",
     .registers = "02=2b,1d=23,1e=f7",
     .typed = "1a0",
     .text = "1a0",
     .position = 416,
     .low = 0xA0,
     .high = 0x08},
};

INSTANTIATE_TEST_SUITE_P(Cases, GainGroupFixedGain, ::testing::ValuesIn(kFixedGainCases),
                         [](const ::testing::TestParamInfo<FixedGainCase>& info) {
                           return info.param.name;
                         });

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

struct LimitCase {
  const char* name;
  int field;
  const char* typed;
  const char* text;
  int slider;
  int position;
  RegisterWrite write;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class GainGroupLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(GainGroupLimit, TheLimitsWriteTheirWholeBytesClampedToTheirRanges) {
  const LimitCase& c = GetParam();
  PanelHarness panel("02=29,1b=85,1c=32");
  panel.Start();
  panel.ClearField(c.field);
  panel.Clear();
  panel.Type(c.field, c.typed);
  EXPECT_EQ(panel.Text(c.field), c.text);
  EXPECT_EQ(panel.Position(c.slider), c.position);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.write});
}

const LimitCase kLimitCases[] = {
    {.name = "LowerInRange",
     .field = kAgcLowerField,
     .typed = "3c",
     .text = "3c",
     .slider = kAgcLowerSlider,
     .position = 60,
     .write = W(0x1C, 0x3C)},
    {.name = "LowerUppercaseAtItsTop",
     .field = kAgcLowerField,
     .typed = "FF",
     .text = "FF",
     .slider = kAgcLowerSlider,
     .position = 255,
     .write = W(0x1C, 0xFF)},
    {.name = "UpperClampedHigh",
     .field = kAgcUpperField,
     .typed = "95",
     .text = "90",
     .slider = kAgcUpperSlider,
     .position = 144,
     .write = W(0x1B, 0x90)},
    {.name = "UpperClampedLow",
     .field = kAgcUpperField,
     .typed = "61",
     .text = "62",
     .slider = kAgcUpperSlider,
     .position = 98,
     .write = W(0x1B, 0x62)},
    {.name = "UpperInRange",
     .field = kAgcUpperField,
     .typed = "7a",
     .text = "7a",
     .slider = kAgcUpperSlider,
     .position = 122,
     .write = W(0x1B, 0x7A)},
};

INSTANTIATE_TEST_SUITE_P(Cases, GainGroupLimit, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return info.param.name;
                         });

struct LimitSliderCase {
  const char* name;
  int slider, position, field;
  std::uint8_t reg;
};

void PrintTo(const LimitSliderCase& c, std::ostream* out) { *out << c.name; }

class GainGroupLimitSlider : public ::testing::TestWithParam<LimitSliderCase> {};

TEST_P(GainGroupLimitSlider, ReleasingALimitSliderWritesItsPosition) {
  const LimitSliderCase& c = GetParam();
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

const LimitSliderCase kLimitSliderCases[] = {
    {.name = "Lower",
     .slider = kAgcLowerSlider,
     .position = 60,
     .field = kAgcLowerField,
     .reg = 0x1C},
    {.name = "Upper",
     .slider = kAgcUpperSlider,
     .position = 100,
     .field = kAgcUpperField,
     .reg = 0x1B},
};

INSTANTIATE_TEST_SUITE_P(Cases, GainGroupLimitSlider, ::testing::ValuesIn(kLimitSliderCases),
                         [](const ::testing::TestParamInfo<LimitSliderCase>& info) {
                           return info.param.name;
                         });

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
