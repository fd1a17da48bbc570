// One pass over a region: the histogram of Y' codes and the sums of R, G, B.
#include "capture/figures.h"

#include <algorithm>

namespace brelin::capture {

// Cuts the wanted rectangle to the frame, then gathers a luma histogram and colour sums in one
// pass and derives the figures from them. Clipping works on edges: in a frame 720 wide, x = 700
// with width 100 gives edges 700 and 720, so width 20. Measure records the clipped region, which
// can differ from the one asked for.
Region ClipRegion(const Frame& frame, const Region& region) {
  const Region whole{.x = 0, .y = 0, .width = frame.width, .height = frame.height};
  if (region.empty()) return whole;
  const int left = std::clamp(region.x, 0, frame.width);
  const int top = std::clamp(region.y, 0, frame.height);
  const int right = std::clamp(region.x + region.width, 0, frame.width);
  const int bottom = std::clamp(region.y + region.height, 0, frame.height);
  if (right <= left || bottom <= top) return whole;
  return {.x = left, .y = top, .width = right - left, .height = bottom - top};
}

Figures Measure(const Frame& frame, const Region& wanted) {
  Figures figures;
  // Returns zeroed figures without ratios, and keeps the divisions below from a pixel count of 0.
  if (frame.empty()) return figures;
  const Region region = ClipRegion(frame, wanted);
  figures.region = region;
  std::uint64_t sum_r = 0;
  std::uint64_t sum_g = 0;
  std::uint64_t sum_b = 0;
  for (int y = region.y; y < region.y + region.height; ++y) {
    // Index of the row's first pixel: width 720, x 10, y 2 gives 1450, which is byte 4350 in rgb.
    const std::size_t first = static_cast<std::size_t>(y) * frame.width + region.x;
    const std::uint8_t* luma = frame.luma.data() + first;
    const std::uint8_t* rgb = frame.rgb.data() + first * 3;
    for (int x = 0; x < region.width; ++x, ++luma, rgb += 3) {
      ++figures.histogram[*luma];
      sum_r += rgb[0];
      sum_g += rgb[1];
      sum_b += rgb[2];
    }
  }
  figures.pixels = static_cast<std::uint64_t>(region.width) * region.height;
  const double pixels = static_cast<double>(figures.pixels);
  std::uint64_t sum_luma = 0;
  std::uint64_t under = 0;
  std::uint64_t over = 0;
  for (int code = 0; code < 256; ++code) {
    sum_luma += static_cast<std::uint64_t>(code) * figures.histogram[code];
    // Both limits are exclusive: codes 16 and 235 count in neither share.
    if (code < kBlackLevel) under += figures.histogram[code];
    if (code > kWhiteLevel) over += figures.histogram[code];
  }
  figures.mean_luma = static_cast<double>(sum_luma) / pixels;
  figures.under_black = static_cast<double>(under) / pixels;
  figures.over_white = static_cast<double>(over) / pixels;
  figures.mean_r = static_cast<double>(sum_r) / pixels;
  figures.mean_g = static_cast<double>(sum_g) / pixels;
  figures.mean_b = static_cast<double>(sum_b) / pixels;
  // The pixel count cancels out, so the sums give the same ratios as the means.
  if (sum_g > 0) {
    figures.r_over_g = static_cast<double>(sum_r) / static_cast<double>(sum_g);
    figures.b_over_g = static_cast<double>(sum_b) / static_cast<double>(sum_g);
  }
  return figures;
}

}  // namespace brelin::capture
