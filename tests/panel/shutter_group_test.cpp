// Shutter, exposure targets, BLC and mirror on the real dialog: the bits each rule writes and
// keeps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "panel/combo_box.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

RegisterWrite W(std::uint8_t reg, std::uint8_t value) { return {0x30, reg, value}; }
const std::vector<RegisterWrite> kNothing;

// Minimum shutter list, maximum shutter field and slider.
struct ShutterStates {
  bool minimum_enabled, maximum_enabled, maximum_slider_shown;
  bool operator==(const ShutterStates&) const = default;
};
constexpr ShutterStates kFixedSpeed{false, false, false};
constexpr ShutterStates kAutoLimited{true, true, true};
constexpr ShutterStates kAuto{true, false, false};

ShutterStates ShutterStatesOf(const PanelHarness& panel) {
  return {panel.Enabled(kShutterMinCombo), panel.Enabled(kShutterMaxField),
          panel.Shown(kShutterMaxSlider)};
}

std::ostream& operator<<(std::ostream& out, const ShutterStates& s) {
  return out << "{" << s.minimum_enabled << s.maximum_enabled << s.maximum_slider_shown << "}";
}

// Exposure target fields and sliders for BLC off, then for BLC on.
struct BlcStates {
  bool off_enabled, off_slider_shown, on_enabled, on_slider_shown;
  bool operator==(const BlcStates&) const = default;
};
constexpr BlcStates kBlcOff{true, true, false, false};
constexpr BlcStates kBlcOn{false, false, true, true};

BlcStates BlcStatesOf(const PanelHarness& panel) {
  return {panel.Enabled(kAexTargetField), panel.Shown(kAexTargetSlider),
          panel.Enabled(kAexTargetBlcField), panel.Shown(kAexTargetBlcSlider)};
}

std::ostream& operator<<(std::ostream& out, const BlcStates& s) {
  return out << "{" << s.off_enabled << s.off_slider_shown << s.on_enabled << s.on_slider_shown
             << "}";
}

TEST(ShutterGroup, ChoosingAShutterWritesItsCodeAndKeepsMirrorAndWhiteBalanceBits) {
  struct Case {
    const char* registers;
    int index;
    std::uint8_t written;
    ShutterStates states;
  };
  const Case cases[] = {
      {"04=78", 11, 0x70, kAutoLimited},
      {"04=78", 12, 0x78, kAuto},
      {"04=78", 2, 0x10, kFixedSpeed},
      {"04=78", 4, 0x20, kFixedSpeed},
      {"04=78", 7, 0x38, kFixedSpeed},
      {"04=78", 10, 0x50, kFixedSpeed},
      {"04=00", 12, 0x78, kAuto},
      // Mirror on, no shutter item (code 12), white-balance mode 5.
      {"04=e5", 0, 0x85, kFixedSpeed},
      {"04=e5", 11, 0xF5, kAutoLimited},
      {"04=e5", 12, 0xFD, kAuto},
      {"04=87", 6, 0xB7, kFixedSpeed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " item " + std::to_string(c.index));
    PanelHarness panel(c.registers);
    panel.Start();
    panel.Clear();
    panel.CloseList(kShutterCombo, c.index);
    EXPECT_EQ(panel.Selected(kShutterCombo), c.index);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, c.written)});
    EXPECT_EQ(ShutterStatesOf(panel), c.states);
  }
}

TEST(ShutterGroup, TheTwoSpeedsBetweenOneThousandthAndOneTwentyThousandthReadDifferently) {
  PanelHarness panel;
  const QComboBox* combo = panel.dialog().Combo(kShutterCombo);
  EXPECT_EQ(combo->itemText(4), "1/1000");
  EXPECT_EQ(combo->itemText(7), "1/10000");
}

TEST(ShutterGroup, TheRefreshSelectsTheShutterOfTheCameraCode) {
  struct Case {
    const char* registers;
    int selected;
    ShutterStates states;
    bool mirror;
  };
  const Case cases[] = {
      {"04=00", 0, kFixedSpeed, false},
      {"04=07", 0, kFixedSpeed, false},
      {"04=38", 7, kFixedSpeed, false},
      {"04=20", 4, kFixedSpeed, false},
      {"04=d0", 10, kFixedSpeed, true},
      {"04=70", 11, kAutoLimited, false},
      {"04=78", 12, kAuto, false},
      {"04=f8", 12, kAuto, true},
      // Codes 11, 12 and 13 have no item.
      {"04=58", -1, kFixedSpeed, false},
      {"04=60", -1, kFixedSpeed, false},
      {"04=6f", -1, kFixedSpeed, false},
      {"04=e5", -1, kFixedSpeed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    EXPECT_EQ(panel.Selected(kShutterCombo), c.selected);
    EXPECT_EQ(ShutterStatesOf(panel), c.states);
    EXPECT_EQ(panel.Checked(kMirrorBox), c.mirror);
    EXPECT_TRUE(panel.Writes().empty());
  }
}

TEST(ShutterGroup, ARefreshAfterAChoiceWithoutItemClearsTheStates) {
  PanelHarness panel("04=70");
  panel.Start();
  ASSERT_EQ(ShutterStatesOf(panel), kAutoLimited);
  panel.camera().SetRegister(0x04, 0x60);
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_EQ(panel.Selected(kShutterCombo), -1);
  EXPECT_EQ(ShutterStatesOf(panel), kFixedSpeed);
  EXPECT_TRUE(panel.Writes().empty());
}

TEST(ShutterGroup, ClosingAListWithoutAChoiceWritesTheSelectionAgainOrNothingWithoutOne) {
  struct Case {
    const char* registers;
    int combo;
    std::vector<RegisterWrite> writes;
  };
  const Case cases[] = {
      {"04=70", kShutterCombo, {W(0x04, 0x70)}},
      {"04=e5", kShutterCombo, kNothing},
      {"04=78,05=a5", kShutterMinCombo, {W(0x05, 0xA5)}},
      {"13=03", kBlcCombo, {W(0x13, 0x03)}},
      {"13=07", kBlcCombo, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " list " + std::to_string(c.combo));
    PanelHarness panel(c.registers);
    panel.Start();
    const int selected = panel.Selected(c.combo);
    const ShutterStates shutter = ShutterStatesOf(panel);
    const BlcStates blc = BlcStatesOf(panel);
    panel.Clear();
    panel.CloseList(c.combo, -1);
    EXPECT_EQ(panel.Writes(), c.writes);
    EXPECT_EQ(panel.Selected(c.combo), selected);
    EXPECT_EQ(ShutterStatesOf(panel), shutter);
    EXPECT_EQ(BlcStatesOf(panel), blc);
  }
}

TEST(ShutterGroup, AKeyOnAClosedListActsOnlyAtTheNextClose) {
  struct Case {
    const char* registers;
    int combo;
    int selected_after_key;
    RegisterWrite at_close;
  };
  const Case cases[] = {
      {"04=60", kShutterCombo, 0, W(0x04, 0x00)},  // no item, then the first: code 0
      {"04=10", kShutterCombo, 3, W(0x04, 0x18)},
      {"04=48", kShutterCombo, 10, W(0x04, 0x50)},
      {"04=78,05=25", kShutterMinCombo, 1, W(0x05, 0xA5)},
      {"13=00", kBlcCombo, 1, W(0x13, 0x01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " list " + std::to_string(c.combo));
    PanelHarness panel(c.registers);
    panel.Start();
    const ShutterStates shutter = ShutterStatesOf(panel);
    const BlcStates blc = BlcStatesOf(panel);
    panel.Clear();
    panel.KeyOnClosedList(c.combo, Qt::Key_Down);
    ASSERT_EQ(panel.Selected(c.combo), c.selected_after_key);
    EXPECT_TRUE(panel.Writes().empty());
    EXPECT_EQ(ShutterStatesOf(panel), shutter);
    EXPECT_EQ(BlcStatesOf(panel), blc);

    panel.CloseList(c.combo, -1);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.at_close});
  }
}

TEST(ShutterGroup, TheKeyedShutterTakesItsStatesAtTheClose) {
  PanelHarness panel("04=50");  // code 10, the last fixed speed
  panel.Start();
  panel.KeyOnClosedList(kShutterCombo, Qt::Key_Down);
  ASSERT_EQ(panel.Selected(kShutterCombo), 11);
  EXPECT_EQ(ShutterStatesOf(panel), kFixedSpeed);
  panel.CloseList(kShutterCombo, -1);
  EXPECT_EQ(ShutterStatesOf(panel), kAutoLimited);
}

TEST(ShutterGroup, MirrorFlipsBitSevenOnly) {
  struct Case {
    const char* registers;
    bool checked_after;
    std::uint8_t written;
  };
  for (const Case& c : {Case{"04=78", true, 0xF8}, Case{"04=f8", false, 0x78},
                        Case{"04=e5", false, 0x65}, Case{"04=07", true, 0x87}}) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    panel.Clear();
    panel.Click(kMirrorBox);
    EXPECT_EQ(panel.Checked(kMirrorBox), c.checked_after);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, c.written)});
  }
}

TEST(ShutterGroup, MirrorClickedTwiceWritesTheByteBack) {
  PanelHarness panel("04=78");
  panel.Start();
  panel.Clear();
  panel.Click(kMirrorBox);
  panel.Click(kMirrorBox);
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x04, 0xF8), W(0x04, 0x78)}));
}

TEST(ShutterGroup, AClickedMirrorSurvivesALaterPush) {
  PanelHarness panel("04=78,02=29");
  panel.Start();
  panel.Click(kMirrorBox);
  // A clamped entry in another group pushes every bound value.
  panel.Retype(kAgcUpperField, "ff");
  ASSERT_EQ(panel.Text(kAgcUpperField), "90");
  EXPECT_TRUE(panel.Checked(kMirrorBox));
}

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
  EXPECT_EQ(panel.camera().Register(0x04), 0x15);
}

TEST(ShutterGroup, AFailedShutterWriteStillLeadsTheNextReadModifyWrite) {
  PanelHarness panel("04=78", "send:04=14x1");
  panel.Start();
  panel.Clear();
  panel.CloseList(kShutterCombo, 11);
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Selected(kShutterCombo), 11);
  EXPECT_EQ(ShutterStatesOf(panel), kAutoLimited);
  EXPECT_EQ(panel.Cached(ShutterWbMode), 0x70);

  panel.Clear();
  panel.Click(kMirrorBox);
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x04, 0xF0)});
}

TEST(ShutterGroup, MinimumShutterSetsBitSevenAndKeepsTheMaximum) {
  struct Case {
    const char* registers;
    int index;
    std::uint8_t written;
  };
  for (const Case& c : {Case{"04=78,05=20", 1, 0xA0}, Case{"04=78,05=a5", 0, 0x25},
                        Case{"04=78,05=32", 1, 0xB2}, Case{"04=78,05=ff", 0, 0x7F}}) {
    SCOPED_TRACE(std::string(c.registers) + " item " + std::to_string(c.index));
    PanelHarness panel(c.registers);
    panel.Start();
    panel.Clear();
    panel.CloseList(kShutterMinCombo, c.index);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, c.written)});
  }
}

TEST(ShutterGroup, MaximumShutterIsClampedAndKeepsTheMinimumBit) {
  struct Case {
    const char* registers;
    const char* typed;
    const char* text;
    int position;
    std::uint8_t written;
  };
  const Case cases[] = {
      {"04=70,05=a5", "10", "10", 16, 0x90}, {"04=70,05=25", "10", "10", 16, 0x10},
      {"04=70,05=80", "40", "32", 50, 0xB2}, {"04=70,05=7f", "ff", "32", 50, 0x32},
      {"04=70,05=ff", "00", "00", 0, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " " + c.typed);
    PanelHarness panel(c.registers);
    panel.Start();
    panel.ClearField(kShutterMaxField);
    panel.Clear();
    panel.Type(kShutterMaxField, c.typed);
    EXPECT_EQ(panel.Text(kShutterMaxField), c.text);
    EXPECT_EQ(panel.Position(kShutterMaxSlider), c.position);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, c.written)});
  }
}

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

TEST(ShutterGroup, ReleasingTheMaximumShutterSliderKeepsTheMinimumBit) {
  PanelHarness panel("04=70,05=80");
  panel.Start();
  panel.Clear();
  panel.DragSlider(kShutterMaxSlider, 20);
  EXPECT_EQ(panel.Text(kShutterMaxField), "14");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x05, 0x94)});
}

TEST(ShutterGroup, TheRefreshShowsTheShutterLimits) {
  struct Case {
    const char* registers;
    const char* text;
    int position;
    int minimum;
  };
  for (const Case& c : {Case{"05=a5", "25", 37, 1}, Case{"05=7f", "7f", 50, 0},
                        Case{"05=00", "00", 0, 0}, Case{"05=b2", "32", 50, 1}}) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    EXPECT_EQ(panel.Text(kShutterMaxField), c.text);
    EXPECT_EQ(panel.Position(kShutterMaxSlider), c.position);
    EXPECT_EQ(panel.Selected(kShutterMinCombo), c.minimum);
    EXPECT_TRUE(panel.Writes().empty());
  }
}

TEST(ShutterGroup, ChoosingBlcWritesItsIndexAndSwapsTheTargets) {
  struct Case {
    int index;
    BlcStates states;
  };
  for (const Case& c : {Case{0, kBlcOff}, Case{1, kBlcOn}, Case{4, kBlcOn}}) {
    SCOPED_TRACE(c.index);
    PanelHarness panel("13=02");
    panel.Start();
    ASSERT_EQ(BlcStatesOf(panel), kBlcOn);
    panel.Clear();
    panel.CloseList(kBlcCombo, c.index);
    EXPECT_EQ(panel.Writes(),
              std::vector<RegisterWrite>{W(0x13, static_cast<std::uint8_t>(c.index))});
    EXPECT_EQ(BlcStatesOf(panel), c.states);
  }
}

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

TEST(ShutterGroup, TheRefreshShowsTheBlcModeAnyNonZeroOneAsOn) {
  struct Case {
    const char* registers;
    int selected;
    BlcStates states;
  };
  for (const Case& c :
       {Case{"13=00", 0, kBlcOff}, Case{"13=03", 3, kBlcOn}, Case{"13=04", 4, kBlcOn},
        Case{"13=05", -1, kBlcOn}, Case{"13=07", -1, kBlcOn}, Case{"13=ff", -1, kBlcOn}}) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(c.registers);
    panel.Start();
    EXPECT_EQ(panel.Selected(kBlcCombo), c.selected);
    EXPECT_EQ(BlcStatesOf(panel), c.states);
    EXPECT_TRUE(panel.Writes().empty());
  }
}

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

TEST(ShutterGroup, EachExposureTargetWritesOnlyItsOwnRegister) {
  struct Case {
    const char* registers;
    int field;
    const char* typed;
    int slider;
    int position;
    RegisterWrite write;
  };
  const Case cases[] = {
      {"13=00,06=30,09=40", kAexTargetField, "80", kAexTargetSlider, 128, W(0x06, 0x80)},
      {"13=00,06=30,09=40", kAexTargetField, "FF", kAexTargetSlider, 255, W(0x06, 0xFF)},
      {"13=01,06=30,09=40", kAexTargetBlcField, "5a", kAexTargetBlcSlider, 90, W(0x09, 0x5A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.registers) + " " + c.typed);
    PanelHarness panel(c.registers);
    panel.Start();
    panel.ClearField(c.field);
    panel.Clear();
    panel.Type(c.field, c.typed);
    EXPECT_EQ(panel.Text(c.field), c.typed);
    EXPECT_EQ(panel.Position(c.slider), c.position);
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{c.write});
  }
}

TEST(ShutterGroup, ReleasingAnExposureTargetSliderWritesItsPosition) {
  struct Case {
    const char* registers;
    int slider, position, field;
    std::uint8_t reg;
  };
  for (const Case& c : {Case{"13=00", kAexTargetSlider, 200, kAexTargetField, 0x06},
                        Case{"13=04", kAexTargetBlcSlider, 17, kAexTargetBlcField, 0x09}}) {
    SCOPED_TRACE(c.slider);
    PanelHarness panel(c.registers);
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
