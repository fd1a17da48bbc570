// The figures on frames whose answers are known: histogram, mean, clipped share, R, G, B.
#include "capture/figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brelin::capture {
namespace {

// A frame of `width` x `height` whose luma is `code` everywhere but in the given columns.
Frame Flat(int width, int height, std::uint8_t luma, std::uint8_t r, std::uint8_t g,
           std::uint8_t b) {
  // Both planes are packed row by row without padding, one luma byte and three RGB bytes per
  // pixel, so a test may address the luma of pixel (x, y) as y * width + x.
  Frame frame;
  frame.width = width;
  frame.height = height;
  // Widening width first makes the product a std::size_t, not an int.
  frame.luma.assign(static_cast<std::size_t>(width) * height, luma);
  for (int i = 0; i < width * height; ++i) frame.rgb.insert(frame.rgb.end(), {r, g, b});
  return frame;
}

TEST(Figures, HistogramAndClippedShareOfAFrameWithKnownCodes) {
  // 10 x 10: one row of code 5 (below black), two rows of 240 (above white), the rest 100.
  Frame frame = Flat(10, 10, 100, 50, 100, 150);
  // The offsets 0, 10 and 20 start rows 0, 1 and 2. Only luma is overwritten; rgb stays 50, 100,
  // 150 everywhere, so the channel means and ratios below come from the RGB plane alone.
  for (int x = 0; x < 10; ++x) {
    frame.luma[x] = 5;
    frame.luma[10 + x] = 240;
    frame.luma[20 + x] = 240;
  }
  const Figures figures = Measure(frame);
  EXPECT_EQ(figures.pixels, 100u);
  EXPECT_EQ(figures.histogram[5], 10u);
  EXPECT_EQ(figures.histogram[240], 20u);
  EXPECT_EQ(figures.histogram[100], 70u);
  EXPECT_DOUBLE_EQ(figures.under_black, 0.10);
  EXPECT_DOUBLE_EQ(figures.over_white, 0.20);
  // Clipped codes still count towards the mean: (50 + 4800 + 7000) / 100 = 118.5.
  EXPECT_DOUBLE_EQ(figures.mean_luma, (10 * 5 + 20 * 240 + 70 * 100) / 100.0);
  EXPECT_DOUBLE_EQ(figures.mean_r, 50);
  // The ratios are optional and may be dereferenced here because green averages 100: 50 / 100 =
  // 0.5 and 150 / 100 = 1.5.
  EXPECT_DOUBLE_EQ(*figures.r_over_g, 0.5);
  EXPECT_DOUBLE_EQ(*figures.b_over_g, 1.5);
}

TEST(Figures, BlackAndWhiteLevelsThemselvesAreNotClipped) {
  // Pixels 0 and 1 sit on code 16, pixels 2 and 3 on 235. Both shares must stay zero, which pins
  // the comparisons as strict: under 16 and over 235.
  Frame frame = Flat(4, 1, 16, 0, 0, 0);
  frame.luma[2] = 235;
  frame.luma[3] = 235;
  const Figures figures = Measure(frame);
  EXPECT_EQ(figures.under_black, 0);
  EXPECT_EQ(figures.over_white, 0);
}

TEST(Figures, NoRatiosWithoutGreen) {
  const Figures figures = Measure(Flat(2, 2, 16, 10, 0, 10));
  EXPECT_FALSE(figures.r_over_g.has_value());
  EXPECT_FALSE(figures.b_over_g.has_value());
}

// One row of the region table: `asked` goes into Measure, `measured` is the region it must report
// back after clipping or falling back to the whole frame.
struct RegionCase {
  std::string name;
  Region asked;
  Region measured;
  double mean_luma;
};

class FiguresRegion : public ::testing::TestWithParam<RegionCase> {};

// A 8 x 4 frame whose left half has luma 40 and right half 200.
Frame Halves() {
  // RGB is left black because these cases compare only region, pixel count and mean luma.
  Frame frame = Flat(8, 4, 40, 0, 0, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 4; x < 8; ++x) frame.luma[y * 8 + x] = 200;
  }
  return frame;
}

// The mean alone can't tell every case apart. The whole frame gives (16 * 40 + 16 * 200) / 32 =
// 120, and the straddling region, columns 3 and 4, gives (4 * 40 + 4 * 200) / 8 = 120 as well;
// region and pixel count (32 against 8) separate them.
TEST_P(FiguresRegion, MeasuresOnlyInside) {
  const RegionCase& row = GetParam();
  const Figures figures = Measure(Halves(), row.asked);
  EXPECT_EQ(figures.region, row.measured);
  EXPECT_DOUBLE_EQ(figures.mean_luma, row.mean_luma);
  EXPECT_EQ(figures.pixels, static_cast<std::uint64_t>(row.measured.width * row.measured.height));
}

// A region that crosses the edge is cut to the frame: x 6..15 becomes 6..7 and y 2..11 becomes
// 2..3, hence 2 x 2. One with no overlap is treated like an empty one and measures everything. The
// names become test name suffixes, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, FiguresRegion,
    ::testing::Values(RegionCase{.name = "empty_is_whole",
                                 .asked = {},
                                 .measured = {.x = 0, .y = 0, .width = 8, .height = 4},
                                 .mean_luma = 120},
                      RegionCase{.name = "left_half",
                                 .asked = {.x = 0, .y = 0, .width = 4, .height = 4},
                                 .measured = {.x = 0, .y = 0, .width = 4, .height = 4},
                                 .mean_luma = 40},
                      RegionCase{.name = "right_column_pair",
                                 .asked = {.x = 6, .y = 1, .width = 2, .height = 2},
                                 .measured = {.x = 6, .y = 1, .width = 2, .height = 2},
                                 .mean_luma = 200},
                      RegionCase{.name = "across_the_edge_is_clipped",
                                 .asked = {.x = 6, .y = 2, .width = 10, .height = 10},
                                 .measured = {.x = 6, .y = 2, .width = 2, .height = 2},
                                 .mean_luma = 200},
                      RegionCase{.name = "outside_is_whole",
                                 .asked = {.x = 20, .y = 20, .width = 5, .height = 5},
                                 .measured = {.x = 0, .y = 0, .width = 8, .height = 4},
                                 .mean_luma = 120},
                      RegionCase{.name = "straddling_the_halves",
                                 .asked = {.x = 3, .y = 0, .width = 2, .height = 4},
                                 .measured = {.x = 3, .y = 0, .width = 2, .height = 4},
                                 .mean_luma = 120}),
    [](const auto& info) { return info.param.name; });

// `in` is the byte put in all three channels; `rgb` and `luma` are the bytes expected in the two
// planes of the frame.
struct RangeCase {
  std::string name;
  Range range;
  std::uint8_t in;
  std::uint8_t rgb;
  std::uint8_t luma;
};

class FrameRange : public ::testing::TestWithParam<RangeCase> {};

// Grey pixels: a studio-range grey is expanded for the screen and keeps its code as luma; a
// full-range grey keeps its bytes and gets the code a video signal would carry.
TEST_P(FrameRange, GreyToScreenAndLuma) {
  const RangeCase& row = GetParam();
  const std::vector<std::uint8_t> pixel{row.in, row.in, row.in};
  // The 3 equals the bytes in a row of one RGB24 pixel.
  const Frame frame = FrameFromRgb24(pixel.data(), 1, 1, 3, row.range);
  EXPECT_EQ(frame.rgb[0], row.rgb);
  EXPECT_EQ(frame.rgb[2], row.rgb);
  EXPECT_EQ(frame.luma[0], row.luma);
}

// Studio codes map to the screen as (code - 16) * 255 / 219: 180 gives 190.96, so 191. Code 4
// comes out negative and is held at 0, code 250 gives about 272 and is held at 255, yet both keep
// their own code as luma. Full range goes the other way for luma, 16 + byte * 219 / 255, so 0
// becomes 16 and 255 becomes 235.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrameRange,
    ::testing::Values(
        RangeCase{.name = "studio_black", .range = Range::kStudio, .in = 16, .rgb = 0, .luma = 16},
        RangeCase{
            .name = "studio_white", .range = Range::kStudio, .in = 235, .rgb = 255, .luma = 235},
        RangeCase{.name = "studio_75_percent",
                  .range = Range::kStudio,
                  .in = 180,
                  .rgb = 191,
                  .luma = 180},
        RangeCase{
            .name = "studio_below_black", .range = Range::kStudio, .in = 4, .rgb = 0, .luma = 4},
        RangeCase{.name = "studio_above_white",
                  .range = Range::kStudio,
                  .in = 250,
                  .rgb = 255,
                  .luma = 250},
        RangeCase{.name = "full_black", .range = Range::kFull, .in = 0, .rgb = 0, .luma = 16},
        RangeCase{.name = "full_white", .range = Range::kFull, .in = 255, .rgb = 255, .luma = 235}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brelin::capture

namespace brelin::capture {
namespace {

struct YuvCase {
  std::string name;
  std::uint8_t y, u, v;
  int r, g, b;
};

class Yuv422 : public ::testing::TestWithParam<YuvCase> {};

// Two pixels of one colour, as a grabber sends them in YUYV and in UYVY: the luma is the Y byte,
// the RGB the BT.601 values in full range (75 % bars: 191 lit, 0 dark).
TEST_P(Yuv422, BothOrdersGiveTheBt601Colour) {
  const YuvCase& row = GetParam();
  // Four bytes carry two pixels: each has its own Y, and the pair shares one U and one V. Only the
  // byte order differs between the two buffers, so both must decode to the same colour.
  const std::vector<std::uint8_t> yuyv{row.y, row.u, row.y, row.v};
  const std::vector<std::uint8_t> uyvy{row.u, row.y, row.v, row.y};
  for (const Frame& frame : {FrameFromYuv422(yuyv.data(), 2, 1, 4, false),
                             FrameFromYuv422(uyvy.data(), 2, 1, 4, true)}) {
    // The size is asserted first because the reads below index the second pixel.
    ASSERT_EQ(frame.luma.size(), 2u);
    EXPECT_EQ(frame.luma[0], row.y);
    EXPECT_EQ(frame.luma[1], row.y);
    // Indices 3 to 5 are the second pixel, which has to get the shared chroma too. The tolerance
    // of 2 absorbs rounding in the 8-bit codes: for red_75, R = 1.164 * 49 + 1.596 * 84 = 191.1,
    // while B = 1.164 * 49 - 2.017 * 28 = 0.6 rather than exactly 0.
    EXPECT_NEAR(frame.rgb[3], row.r, 2);
    EXPECT_NEAR(frame.rgb[4], row.g, 2);
    EXPECT_NEAR(frame.rgb[5], row.b, 2);
  }
}

// For Y 250 with neutral chroma the formula gives 1.164 * 234, about 272, so RGB must stop at 255
// while luma keeps 250.
INSTANTIATE_TEST_SUITE_P(
    Rows, Yuv422,
    ::testing::Values(
        YuvCase{.name = "black", .y = 16, .u = 128, .v = 128, .r = 0, .g = 0, .b = 0},
        YuvCase{.name = "white_75", .y = 180, .u = 128, .v = 128, .r = 191, .g = 191, .b = 191},
        YuvCase{.name = "red_75", .y = 65, .u = 100, .v = 212, .r = 191, .g = 0, .b = 0},
        YuvCase{.name = "blue_75", .y = 35, .u = 212, .v = 114, .r = 0, .g = 0, .b = 191},
        YuvCase{.name = "green_75", .y = 112, .u = 72, .v = 58, .r = 0, .g = 191, .b = 0},
        YuvCase{.name = "superwhite_clamps",
                .y = 250,
                .u = 128,
                .v = 128,
                .r = 255,
                .g = 255,
                .b = 255}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace brelin::capture
