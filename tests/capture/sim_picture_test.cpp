// The simulated picture follows the simulated camera's registers.
#include "capture/sim_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "capture/figures.h"

namespace brelin::capture {
namespace {

std::array<std::uint8_t, 256> Registers(std::initializer_list<std::pair<int, int>> changes) {
  // Each case names only the registers it changes; the rest keep their power-on values. `reg`
  // indexes the array unchecked, so it must lie in 0..255, and a later pair for the same register
  // wins.
  std::array<std::uint8_t, 256> registers = SimPowerOnDefaults();
  for (const auto& [reg, value] : changes) registers[reg] = static_cast<std::uint8_t>(value);
  return registers;
}

// Fields of `state` that a case doesn't set keep the defaults of SimPictureState, so `{}` stands
// for the picture at power-on.
struct StateCase {
  std::string name;
  std::array<std::uint8_t, 256> registers;
  SimPictureState state;
};

class SimState : public ::testing::TestWithParam<StateCase> {};

// In the rows, 0xf8 is the default 0x78 plus bit 7, while 0x79 and 0x7b keep the shutter bits and
// select wb modes 1 and 3. A gain byte of 0x00 must give a factor of 0.5 and 0xff one of 1.5. The
// outdoor row also sets 42 to 0xff but expects red at 0.5, which shows that the 46/47 pair is used
// and WB1's gain is not.
TEST_P(SimState, DecodedFromTheRegisters) {
  const StateCase& row = GetParam();
  const SimPictureState state = StateFromRegisters(row.registers);
  EXPECT_EQ(state.brightness, row.state.brightness);
  EXPECT_EQ(state.mirror, row.state.mirror);
  EXPECT_EQ(state.colour, row.state.colour);
  EXPECT_DOUBLE_EQ(state.red_factor, row.state.red_factor);
  EXPECT_DOUBLE_EQ(state.blue_factor, row.state.blue_factor);
}

// Register 04 holds mirror (bit 7), shutter (bits 6..3) and the wb mode (bits 2..0); 0x78 is the
// default (auto shutter, AUTO1). 42/43 and 46/47 are the gains of WB1 and WB3, 60 day/night,
// 8b brightness.
INSTANTIATE_TEST_SUITE_P(
    Rows, SimState,
    ::testing::Values(
        StateCase{.name = "defaults", .registers = Registers({}), .state = {}},
        StateCase{.name = "brightest",
                  .registers = Registers({{0x8b, 0x1f}}),
                  .state = {.brightness = 0x1f}},
        StateCase{
            .name = "mirror", .registers = Registers({{0x04, 0xf8}}), .state = {.mirror = true}},
        StateCase{.name = "bw", .registers = Registers({{0x60, 0x00}}), .state = {.colour = false}},
        StateCase{.name = "bw_with_burst",
                  .registers = Registers({{0x60, 0x02}}),
                  .state = {.colour = false}},
        StateCase{.name = "colour", .registers = Registers({{0x60, 0x01}}), .state = {}},
        StateCase{.name = "auto_wb_ignores_the_gains",
                  .registers = Registers({{0x42, 0xff}, {0x43, 0x00}}),
                  .state = {}},
        StateCase{.name = "indoor_uses_its_own_gains",
                  .registers = Registers({{0x04, 0x79}, {0x42, 0xff}, {0x43, 0x00}}),
                  .state = {.red_factor = 1.5, .blue_factor = 0.5}},
        StateCase{.name = "outdoor_uses_the_third_pair",
                  .registers = Registers({{0x04, 0x7b}, {0x42, 0xff}, {0x46, 0x00}, {0x47, 0xff}}),
                  .state = {.red_factor = 0.5, .blue_factor = 1.5}}),
    [](const auto& info) { return info.param.name; });

// The pixel indices and regions in the tests below are written for this size: rows of 720 and bars
// 90 wide.
Frame Render(const SimPictureState& state) { return RenderSimPicture(state, 720, 576); }

// The grey field in the bottom band, right of the white square.
constexpr Region kGreyField{.x = 400, .y = 400, .width = 200, .height = 100};

TEST(SimPicture, BrightnessRaisesTheMeanLuma) {
  // Lower than any mean luma, so the first step passes and each later one must be strictly
  // brighter than the step before.
  double previous = -1;
  for (unsigned brightness : {0x00u, 0x08u, 0x10u, 0x18u, 0x1fu}) {
    const double mean = Measure(Render({.brightness = brightness})).mean_luma;
    EXPECT_GT(mean, previous) << "brightness " << brightness;
    previous = mean;
  }
}

TEST(SimPicture, DefaultBrightnessKeepsVideoLevels) {
  const Frame frame = Render({});
  const Figures figures = Measure(frame);
  EXPECT_EQ(figures.under_black, 0);
  EXPECT_EQ(figures.over_white, 0);
  // The ramp's ends are black and white.
  EXPECT_EQ(frame.luma[0], 16);
  // Index 719 is the last pixel of the first row.
  EXPECT_EQ(frame.luma[719], 235);
}

TEST(SimPicture, ExtremeBrightnessClips) {
  EXPECT_GT(Measure(Render({.brightness = 0x00})).under_black, 0.05);
  EXPECT_GT(Measure(Render({.brightness = 0x1f})).over_white, 0.05);
}

TEST(SimPicture, MirrorFlipsTheSceneLeftToRight) {
  const Frame plain = Render({});
  const Frame mirrored = Render({.mirror = true});
  ASSERT_EQ(plain.luma.size(), mirrored.luma.size());
  // The mirror of column x is 719 - x, so 0 pairs with 719 and 359 with 360; 720 - x would run
  // into the next row for x = 0. Row 0 crosses the ramp and row 250 the colour bars.
  for (int y : {0, 250, 500}) {
    for (int x : {0, 100, 359, 719}) {
      EXPECT_EQ(mirrored.luma[y * 720 + x], plain.luma[y * 720 + 719 - x]) << x << "," << y;
    }
  }
  // A scene symmetric about its centre would pass the comparisons above without being flipped, so
  // the two pictures must also differ.
  EXPECT_NE(plain.luma, mirrored.luma);
}

TEST(SimPicture, BlackAndWhiteGivesEqualChannels) {
  const Frame frame = Render({.colour = false});
  // ASSERT ends the test at the first uneven pixel; with EXPECT a broken conversion could report
  // up to 414720 pixels.
  for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
    ASSERT_EQ(frame.rgb[i], frame.rgb[i + 1]) << "pixel " << i / 3;
    ASSERT_EQ(frame.rgb[i + 1], frame.rgb[i + 2]) << "pixel " << i / 3;
  }
  // The yellow bar, which in colour has no blue.
  const Region yellow{.x = 90 + 20, .y = 250, .width = 50, .height = 80};
  // The same region is measured in colour first, to show that blue really is missing there and
  // that equal channels in the second check come from the black-and-white mode. It spans x
  // 110..159, inside the second bar at 90..179.
  EXPECT_NEAR(Measure(Render({}), yellow).mean_b, 0, 1);
  EXPECT_NEAR(Measure(frame, yellow).mean_b, Measure(frame, yellow).mean_r, 0.01);
}

TEST(SimPicture, WhiteBalanceGainsMoveTheRatiosOfTheGreyField) {
  // The field is grey, so its ratios start at 1 and afterwards equal the factors themselves,
  // within the rounding to 8-bit channels.
  const Figures neutral = Measure(Render({}), kGreyField);
  EXPECT_NEAR(*neutral.r_over_g, 1.0, 0.01);
  EXPECT_NEAR(*neutral.b_over_g, 1.0, 0.01);
  const Figures warm = Measure(Render({.red_factor = 1.3, .blue_factor = 0.7}), kGreyField);
  EXPECT_NEAR(*warm.r_over_g, 1.3, 0.03);
  EXPECT_NEAR(*warm.b_over_g, 0.7, 0.03);
}

TEST(SimPicture, ColourBarsAtDefaultsAreThoseOfAGenerator) {
  const Frame frame = Render({});
  // The white bar: 75 %, 191 on every channel, luma 180.
  const Figures white = Measure(frame, {.x = 20, .y = 250, .width = 50, .height = 80});
  EXPECT_NEAR(white.mean_r, 191, 1);
  EXPECT_NEAR(white.mean_luma, 180, 1);
  // The red bar (sixth): R lit, G and B dark.
  const Figures red = Measure(frame, {.x = 5 * 90 + 20, .y = 250, .width = 50, .height = 80});
  // The region covers x 470..519 of a bar that spans 450..539, which keeps the neighbouring bars
  // out of the means.
  EXPECT_NEAR(red.mean_r, 191, 1);
  EXPECT_NEAR(red.mean_g, 0, 1);
  EXPECT_NEAR(red.mean_luma, 65, 1);
}

TEST(SimCameraFeed, PublishesWhatTheCameraHoldsAfterEachCall) {
  // The board is declared before the feed that publishes to it, so it is destroyed after it.
  SimRegisterBoard board;
  SimulatedCamera camera(SimConfig{});
  SimCameraFeed feed(camera, board);
  const AdapterHandle handle = feed.IICInit(0x70, 100, 100);
  const std::uint8_t request[] = {0x30, 0x8b};
  const std::uint8_t value = 0x1f;
  // The write takes two calls in this order: SendSub passes the request whose second byte is
  // register 0x8b, then Send delivers the value. The board is read only after both have succeeded.
  ASSERT_EQ(feed.SendSub(handle, 1, 0, request, 2, 0), 0);
  ASSERT_EQ(feed.Send(handle, &value, 0, 1), 0);
  EXPECT_EQ(board.registers()[0x8b], 0x1f);
  EXPECT_EQ(StateFromRegisters(board.registers()).brightness, 0x1fu);
}

TEST(SimulatedSource, PacedAtTheStandardsRate) {
  SimRegisterBoard board;
  SimulatedSource source(board);
  std::string error;
  ASSERT_TRUE(source.Open(error));
  Frame frame;
  std::int64_t first = 0;
  std::int64_t last = 0;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(source.Read(frame, 200, error), ReadStatus::kFrame);
    // Timing starts at the first frame's own stamp, so time spent opening the source doesn't
    // count.
    if (i == 0) first = frame.captured_ns;
    last = frame.captured_ns;
  }
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 576);
  // Five intervals of 40 ms; never early.
  EXPECT_GE(last - first, 5 * 40'000'000 - 1'000'000);
  // The standard changes while the source is open, and the very next frame must already have the
  // new height.
  ASSERT_TRUE(source.SelectStandard(kStdNtsc, error));
  ASSERT_EQ(source.Read(frame, 200, error), ReadStatus::kFrame);
  EXPECT_EQ(frame.height, 480);
  EXPECT_FALSE(source.SelectInput(1, error));
}

TEST(SimulatedSource, NoSignalDeliversNothing) {
  SimRegisterBoard board;
  SimulatedSource source(board);
  std::string error;
  ASSERT_TRUE(source.Open(error));
  board.set_signal(false);
  Frame frame;
  // 60 ms is longer than the 40 ms frame interval, so a source that still had a signal would have
  // delivered within the wait.
  EXPECT_EQ(source.Read(frame, 60, error), ReadStatus::kTimeout);
  EXPECT_EQ(source.signal(), Signal::kNone);
  // Frames must resume on the same open source, without another Open.
  board.set_signal(true);
  EXPECT_EQ(source.Read(frame, 200, error), ReadStatus::kFrame);
}

}  // namespace
}  // namespace brelin::capture
