// The figures that tell whether a setting did what it should: luma histogram, mean luma, clipped
// share, mean R, G, B and their ratios, over a whole frame or a rectangle of it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "capture/frame.h"

namespace brelin::capture {

// A rectangle in frame pixels; an empty one means the whole picture.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Region&) const = default;
};

// BT.601 video levels: luma below black or above white has been clipped somewhere on its way.
inline constexpr int kBlackLevel = 16;
inline constexpr int kWhiteLevel = 235;

struct Figures {
  // The region measured, within the frame (the whole frame for an empty region).
  Region region;
  std::uint64_t pixels = 0;
  // Pixels per Y' code value (0..255).
  std::array<std::uint32_t, 256> histogram{};
  double mean_luma = 0;    // of the Y' codes, 0..255 (black 16, white 235)
  double under_black = 0;  // share of pixels with Y' < 16, 0..1
  double over_white = 0;   // share with Y' > 235
  // Means of the full-range R, G, B bytes.
  double mean_r = 0;
  double mean_g = 0;
  double mean_b = 0;
  // R/G and B/G, where white balance and push-to-white should bring them to 1; none while the
  // green mean is 0.
  std::optional<double> r_over_g;
  std::optional<double> b_over_g;
};

// `region` clipped to the frame; the whole frame where it is empty or lies outside.
Region ClipRegion(const Frame& frame, const Region& region);

Figures Measure(const Frame& frame, const Region& region = {});

}  // namespace brelin::capture
