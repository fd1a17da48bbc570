// White balance on the real dialog: the mode bits, the gain pair of each mode, push-to-white's
// countdown, the AWB weight and window, and what the controls show when the camera fails.
#include <gtest/gtest.h>

#include <QComboBox>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bus_steps.h"
#include "panel_harness.h"

namespace brelin::testing {
namespace {

RegisterWrite W(std::uint8_t reg, std::uint8_t value) { return {0x30, reg, value}; }
using Steps = std::vector<std::string>;

// The gain pairs of the three manual modes, told apart by their values.
constexpr const char* kGains = "42=11,43=12,44=21,45=22,46=31,47=32";

std::string With(const std::string& registers) { return std::string(kGains) + "," + registers; }

// The button, both gain sliders and entries, the weight slider and entry, the window sliders.
struct WbStates {
  bool button;
  bool red_slider_shown, red_enabled, blue_slider_shown, blue_enabled;
  bool weight_slider_shown, weight_enabled;
  int window_sliders_shown;
  bool operator==(const WbStates&) const = default;
};
constexpr WbStates kAuto1{false, false, false, false, false, false, false, 0};
constexpr WbStates kAuto2{false, false, false, false, false, true, true, 4};
constexpr WbStates kManual{false, true, true, true, true, false, false, 0};
constexpr WbStates kPushMode{true, true, true, true, true, false, false, 0};

WbStates WbStatesOf(const PanelHarness& panel) {
  int windows = 0;
  for (int slider : {kAwbXSlider, kAwbYSlider, kAwbWidthSlider, kAwbHeightSlider})
    windows += panel.Shown(slider) ? 1 : 0;
  return {panel.Enabled(kPushToWhiteButton), panel.Shown(kRedGainSlider),
          panel.Enabled(kRedGainField),      panel.Shown(kBlueGainSlider),
          panel.Enabled(kBlueGainField),     panel.Shown(kAwbWeightSlider),
          panel.Enabled(kAwbWeightField),    windows};
}

std::ostream& operator<<(std::ostream& out, const WbStates& s) {
  return out << "{button " << s.button << " red " << s.red_slider_shown << s.red_enabled << " blue "
             << s.blue_slider_shown << s.blue_enabled << " weight " << s.weight_slider_shown
             << s.weight_enabled << " windows " << s.window_sliders_shown << "}";
}

// The reads of a start or Connect that follow the reading of the whole register map.
Steps ReadsAfterTheMap(const PanelHarness& panel) {
  Steps steps = BusSteps(panel.events());
  auto last_map_read = std::find(steps.rbegin(), steps.rend(), "read 8b");
  return Steps(last_map_read.base(), steps.end());
}

TEST(WhiteBalanceGroup, ClosingTheModeListWritesTheCodeKeepsTheUpperBitsAndReadsThatModesGains) {
  struct Case {
    const char* mode_register;
    int item;  // -1: the list closes without a new choice
    Steps steps;
    WbStates states;
    const char* red;  // nullptr: the gain controls keep what they showed
    const char* blue;
  };
  const Case cases[] = {
      {"04=ab", 0, {"write 04=a8"}, kAuto1, nullptr, nullptr},
      {"04=ab", 1, {"write 04=ac"}, kAuto2, nullptr, nullptr},
      {"04=ab", 2, {"write 04=a9", "read 42", "read 43"}, kManual, "11", "12"},
      {"04=78", 3, {"write 04=7a", "read 44", "read 45"}, kManual, "21", "22"},
      {"04=78", 4, {"write 04=7b", "read 46", "read 47"}, kManual, "31", "32"},
      {"04=78", 5, {"write 04=7d", "read 42", "read 43"}, kPushMode, "11", "12"},
      {"04=07", 3, {"write 04=02", "read 44", "read 45"}, kManual, "21", "22"},
      {"04=f8", 5, {"write 04=fd", "read 42", "read 43"}, kPushMode, "11", "12"},
      // The same mode once more.
      {"04=7a", -1, {"write 04=7a", "read 44", "read 45"}, kManual, "21", "22"},
      {"04=7c", -1, {"write 04=7c"}, kAuto2, nullptr, nullptr},
      {"04=7d", -1, {"write 04=7d", "read 42", "read 43"}, kPushMode, "11", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode_register) + " item " + std::to_string(c.item));
    PanelHarness panel(With(c.mode_register));
    panel.Start();
    // The camera's gains now differ from the cache: only a fresh read shows these.
    for (std::uint8_t reg = 0x42; reg <= 0x47; ++reg) {
      panel.camera().SetRegister(reg,
                                 static_cast<std::uint8_t>(panel.camera().Register(reg) + 0x80));
    }
    const QString red_before = panel.Text(kRedGainField), blue_before = panel.Text(kBlueGainField);
    panel.Clear();
    panel.CloseList(kWbModeCombo, c.item);
    EXPECT_EQ(BusSteps(panel.events()), c.steps);
    EXPECT_EQ(WbStatesOf(panel), c.states);
    if (c.red == nullptr) {
      EXPECT_EQ(panel.Text(kRedGainField), red_before);
      EXPECT_EQ(panel.Text(kBlueGainField), blue_before);
    } else {
      const unsigned red = std::stoul(c.red, nullptr, 16) + 0x80;
      const unsigned blue = std::stoul(c.blue, nullptr, 16) + 0x80;
      EXPECT_EQ(panel.Text(kRedGainField), QString::number(red, 16));
      EXPECT_EQ(panel.Text(kBlueGainField), QString::number(blue, 16));
      EXPECT_EQ(panel.Position(kRedGainSlider), static_cast<int>(red));
      EXPECT_EQ(panel.Position(kBlueGainSlider), static_cast<int>(blue));
    }
  }
}

TEST(WhiteBalanceGroup, AKeyOnTheClosedListWritesNothingButTheGainsFollowTheNewItem) {
  PanelHarness panel(With("04=79"));  // WB1:Indoor
  panel.Start();
  panel.Clear();
  panel.KeyOnClosedList(kWbModeCombo, Qt::Key_Down);
  ASSERT_EQ(panel.Selected(kWbModeCombo), 3);  // WB2:Fluorescentr
  EXPECT_TRUE(panel.lines().empty());
  EXPECT_EQ(WbStatesOf(panel), kManual);

  panel.Retype(kRedGainField, "5a");
  panel.Retype(kBlueGainField, "6B");
  EXPECT_EQ(panel.Writes(), (std::vector<RegisterWrite>{W(0x44, 0x5A), W(0x45, 0x6B)}));
  EXPECT_EQ(panel.Cached(ShutterWbMode), 0x79);
}

TEST(WhiteBalanceGroup, AGainGoesToThePairOfTheSelectedMode) {
  struct Case {
    const char* mode_register;
    int field;
    const char* keys;
    std::uint8_t reg;
    int slider;
  };
  const Case cases[] = {
      {"04=79", kRedGainField, "a5", 0x42, kRedGainSlider},
      {"04=79", kBlueGainField, "a5", 0x43, kBlueGainSlider},
      {"04=7a", kRedGainField, "a5", 0x44, kRedGainSlider},
      {"04=7a", kBlueGainField, "a5", 0x45, kBlueGainSlider},
      {"04=7b", kRedGainField, "a5", 0x46, kRedGainSlider},
      {"04=7b", kBlueGainField, "ff", 0x47, kBlueGainSlider},
      {"04=7d", kRedGainField, "00", 0x42, kRedGainSlider},
      {"04=7d", kBlueGainField, "a5", 0x43, kBlueGainSlider},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode_register) + " field " + std::to_string(c.field));
    PanelHarness panel(With(c.mode_register));
    panel.Start();
    panel.Clear();
    panel.Retype(c.field, c.keys);
    const auto value = static_cast<std::uint8_t>(std::stoul(c.keys, nullptr, 16));
    EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(c.reg, value)});
    EXPECT_EQ(panel.Position(c.slider), value);
    EXPECT_EQ(panel.Text(c.field), c.keys);
  }
}

TEST(WhiteBalanceGroup, ReleasingAGainSliderWritesItsPositionThroughTheEntry) {
  PanelHarness panel(With("04=7b"));  // WB3:Outdoor
  panel.Start();
  panel.Clear();
  panel.DragSlider(kBlueGainSlider, 0x80);
  EXPECT_EQ(panel.Text(kBlueGainField), "80");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x47, 0x80)});
}

TEST(WhiteBalanceGroup, AGainTypedWhileNoModeIsSelectedMovesTheSliderAndWritesNothing) {
  PanelHarness panel(With("04=7e"));  // push-to-white still measuring: no item
  panel.Start();
  ASSERT_EQ(panel.Selected(kWbModeCombo), -1);
  panel.Clear();
  panel.Retype(kRedGainField, "3c");
  panel.Retype(kBlueGainField, "4d");
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x3C);
  EXPECT_EQ(panel.Position(kBlueGainSlider), 0x4D);
}

TEST(WhiteBalanceGroup, PushToWhiteWritesCodeSixCountsDownThenShowsTheMeasuredFirstPair) {
  struct Case {
    const char* mode_register;
    const char* written;
  };
  const Case cases[] = {
      {"04=7d", "write 04=7e"}, {"04=f5", "write 04=f6"}, {"04=05", "write 04=06"}};
  const Steps countdown = {"P2W = ACTIVE 6", "P2W = ACTIVE 5", "P2W = ACTIVE 4", "P2W = ACTIVE 3",
                           "P2W = ACTIVE 2", "P2W = ACTIVE 1", "P2W = ACTIVE 0"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode_register);
    PanelHarness panel(With(c.mode_register));
    panel.Start();
    ASSERT_EQ(panel.Text(kPushToWhiteStatusField), "P2W = SET");
    Steps shown;
    panel.on_pause = [&](int milliseconds) {
      if (milliseconds != 1000) return;
      shown.push_back(panel.Text(kPushToWhiteStatusField).toStdString());
      // The camera has measured by the end of the countdown.
      if (shown.size() == 7) {
        panel.camera().SetRegister(0x42, 0xA1);
        panel.camera().SetRegister(0x43, 0xB2);
      }
    };
    panel.Clear();
    panel.Click(kPushToWhiteButton);
    EXPECT_EQ(shown, countdown);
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
    EXPECT_EQ(WbStatesOf(panel), kPushMode);

    // Again from code 6: the low bits become 6 once more.
    panel.Clear();
    shown.clear();
    panel.Click(kPushToWhiteButton);
    EXPECT_EQ(BusSteps(panel.events()).front(), c.written);
    EXPECT_EQ(shown, countdown);
  }
}

TEST(WhiteBalanceGroup, PushToWhiteKeepsWhatTheOtherFieldsShow) {
  PanelHarness panel(With("04=7d"));
  panel.Start();
  // An unfinished entry: the push at the end must not put the older level back.
  panel.Retype(kSharpnessField, "7");
  panel.Click(kPushToWhiteButton);
  EXPECT_EQ(panel.Text(kSharpnessField), "7");
}

TEST(WhiteBalanceGroup, TheWeightEntryClampsToFortyAndWritesTheWholeByte) {
  struct Case {
    const char* keys;
    const char* shown;
    int position;
  };
  const Case cases[] = {{"41", "40", 0x40},
                        {"ff", "40", 0x40},
                        {"2a", "2a", 0x2A},
                        {"40", "40", 0x40},
                        {"00", "00", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PanelHarness panel("04=7c,33=11");  // AUTO2
    panel.Start();
    panel.Clear();
    panel.Retype(kAwbWeightField, c.keys);
    EXPECT_EQ(panel.Text(kAwbWeightField), c.shown);
    EXPECT_EQ(panel.Position(kAwbWeightSlider), c.position);
    EXPECT_EQ(panel.Writes(),
              std::vector<RegisterWrite>{W(0x33, static_cast<std::uint8_t>(c.position))});
  }
}

TEST(WhiteBalanceGroup, AWindowSliderWritesItsTwoBitsOverTheCachedWindow) {
  struct Case {
    int slider;
    int position;
    int field;
    const char* shown;
    const char* written;
  };
  const Case cases[] = {
      {kAwbYSlider, 2, kAwbYField, "02", "write 34=65"},
      {kAwbHeightSlider, 0, kAwbHeightField, "00", "write 34=54"},
      {kAwbXSlider, 3, kAwbXField, "03", "write 34=d5"},
      {kAwbWidthSlider, 0, kAwbWidthField, "00", "write 34=51"},
      {kAwbXSlider, 0, kAwbXField, "00", "write 34=15"},
      {kAwbWidthSlider, 3, kAwbWidthField, "03", "write 34=5d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slider) + " at " + std::to_string(c.position));
    PanelHarness panel("04=7c,34=55");  // AUTO2
    panel.Start();
    // The window is composed from the cache, not read again.
    panel.camera().SetRegister(0x34, 0xAA);
    panel.Clear();
    ASSERT_TRUE(panel.Shown(c.slider));
    panel.DragSlider(c.slider, c.position);
    EXPECT_EQ(BusSteps(panel.events()), Steps{c.written});
    EXPECT_EQ(panel.Text(c.field), c.shown);
    EXPECT_EQ(panel.Position(c.slider), c.position);
  }
}

TEST(WhiteBalanceGroup, SuccessiveWindowSlidersEachKeepTheOthersBits) {
  PanelHarness panel("04=7c,34=55");
  panel.Start();
  ASSERT_EQ(WbStatesOf(panel), kAuto2);
  panel.Clear();
  panel.DragSlider(kAwbXSlider, 3);
  panel.DragSlider(kAwbHeightSlider, 0);
  panel.DragSlider(kAwbYSlider, 3);
  EXPECT_EQ(BusSteps(panel.events()), (Steps{"write 34=d5", "write 34=d4", "write 34=f4"}));
  EXPECT_EQ(panel.Text(kAwbXField), "03");
  EXPECT_EQ(panel.Text(kAwbYField), "03");
  EXPECT_EQ(panel.Text(kAwbHeightField), "00");
}

TEST(WhiteBalanceGroup, TheRefreshShowsTheModeItsStatesAndReadsItsGainPairAgain) {
  struct Case {
    std::uint8_t mode_register;
    int selected;
    WbStates states;
    Steps reads;
    const char* red;
    const char* blue;
  };
  const Case cases[] = {
      {0x78, 0, kAuto1, {"read 42", "read 43"}, "11", "12"},
      {0x7c, 1, kAuto2, {"read 42", "read 43"}, "11", "12"},
      {0x79, 2, kManual, {"read 42", "read 43"}, "11", "12"},
      {0x7a, 3, kManual, {"read 44", "read 45"}, "21", "22"},
      {0x03, 4, kManual, {"read 46", "read 47"}, "31", "32"},
      {0xfd, 5, kPushMode, {"read 42", "read 43"}, "11", "12"},
      // No item: the pair push-to-white measures into.
      {0x7e, -1, kManual, {"read 42", "read 43"}, "11", "12"},
      {0x7f, -1, kManual, {"read 42", "read 43"}, "11", "12"},
  };
  // From three starting modes, so that every state is seen to change.
  for (const char* start : {"04=78", "04=7c", "04=7d"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(start) + " then " + std::to_string(c.mode_register));
      PanelHarness panel(With(start));
      panel.Start();
      panel.camera().SetRegister(0x04, c.mode_register);
      panel.Clear();
      panel.Click(kConnectButton);
      EXPECT_EQ(panel.Selected(kWbModeCombo), c.selected);
      EXPECT_EQ(WbStatesOf(panel), c.states);
      EXPECT_EQ(ReadsAfterTheMap(panel), c.reads);
      EXPECT_EQ(panel.Text(kRedGainField), c.red);
      EXPECT_EQ(panel.Text(kBlueGainField), c.blue);
      EXPECT_EQ(panel.Position(kRedGainSlider), std::stoi(c.red, nullptr, 16));
      EXPECT_EQ(panel.Position(kBlueGainSlider), std::stoi(c.blue, nullptr, 16));
      EXPECT_TRUE(panel.Writes().empty());
    }
  }
}

TEST(WhiteBalanceGroup, TheRefreshShowsStatusWeightAndWindow) {
  struct Case {
    const char* registers;
    int weight_position;
    const char* weight;
    int window[4];
    const char* window_texts[4];
  };
  const Case cases[] = {
      {"33=2a,34=e4", 0x2A, "2a", {3, 2, 1, 0}, {"03", "02", "01", "00"}},
      {"33=00,34=1b", 0, "00", {0, 1, 2, 3}, {"00", "01", "02", "03"}},
      // A weight above the slider's range leaves the thumb at its end.
      {"33=50,34=ff", 0x40, "50", {3, 3, 3, 3}, {"03", "03", "03", "03"}},
  };
  const int sliders[] = {kAwbXSlider, kAwbYSlider, kAwbWidthSlider, kAwbHeightSlider};
  const int fields[] = {kAwbXField, kAwbYField, kAwbWidthField, kAwbHeightField};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registers);
    PanelHarness panel(std::string("04=7c,") + c.registers);
    panel.Start();
    EXPECT_EQ(panel.Text(kPushToWhiteStatusField), "P2W = SET");
    EXPECT_EQ(panel.Position(kAwbWeightSlider), c.weight_position);
    EXPECT_EQ(panel.Text(kAwbWeightField), c.weight);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(panel.Position(sliders[i]), c.window[i]) << sliders[i];
      EXPECT_EQ(panel.Text(fields[i]), c.window_texts[i]) << fields[i];
    }
  }
}

TEST(WhiteBalanceGroup, WhenTheCameraIsGoneTheGainControlsShowTheLastKnownGains) {
  struct Case {
    const char* name;
    const char* mode_register;
    std::function<void(PanelHarness&)> action;
    const char* red;
    const char* blue;
    std::uint8_t cached_mode;
  };
  const Case cases[] = {
      {"mode change", "04=79", [](PanelHarness& p) { p.CloseList(kWbModeCombo, 4); }, "31", "32",
       0x7B},
      {"push-to-white", "04=7d", [](PanelHarness& p) { p.Click(kPushToWhiteButton); }, "11", "12",
       0x7E},
      {"refresh", "04=7a", [](PanelHarness& p) { p.Click(kConnectButton); }, "21", "22", 0x7A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelHarness panel(With(c.mode_register));
    panel.Start();
    panel.camera().SetAddresses({});
    panel.Clear();
    c.action(panel);
    EXPECT_FALSE(panel.Messages().empty());
    EXPECT_EQ(panel.Text(kRedGainField), c.red);
    EXPECT_EQ(panel.Text(kBlueGainField), c.blue);
    EXPECT_EQ(panel.Position(kRedGainSlider), std::stoi(c.red, nullptr, 16));
    EXPECT_EQ(panel.Position(kBlueGainSlider), std::stoi(c.blue, nullptr, 16));
    // A failed write still leaves the written value in the cache.
    EXPECT_EQ(panel.Cached(ShutterWbMode), c.cached_mode);
  }
}

TEST(WhiteBalanceGroup, AFailedGainReadShowsTheGainLastWrittenNotTheCamerasOrZero) {
  // Every read of the second red gain fails, also the map's own.
  PanelHarness panel(With("04=7a"), "receive:44=14");
  panel.Start();
  panel.Retype(kRedGainField, "6b");
  ASSERT_EQ(panel.camera().Register(0x44), 0x6B);
  panel.camera().SetRegister(0x44, 0x99);
  panel.Clear();
  panel.Click(kConnectButton);
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kRedGainField), "6b");
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x6B);

  panel.Clear();
  panel.CloseList(kWbModeCombo, -1);
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_EQ(panel.Text(kRedGainField), "6b");
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x6B);
}

TEST(WhiteBalanceGroup, AFailedGainWriteKeepsTheValueAndTheNextEntryStillWrites) {
  PanelHarness panel(With("04=7a"), "send:44=14");
  panel.Start();
  panel.Clear();
  panel.Retype(kRedGainField, "5a");
  EXPECT_FALSE(panel.Messages().empty());
  EXPECT_TRUE(panel.Writes().empty());
  EXPECT_EQ(panel.Cached(RedGain2), 0x5A);
  EXPECT_EQ(panel.Position(kRedGainSlider), 0x5A);
  panel.Retype(kBlueGainField, "6b");
  EXPECT_EQ(panel.Writes(), std::vector<RegisterWrite>{W(0x45, 0x6B)});
}

}  // namespace
}  // namespace brelin::testing
