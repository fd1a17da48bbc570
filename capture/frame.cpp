// Frames from RGB24: range expansion for the screen and the Y' code of each pixel.
#include "capture/frame.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace brelin::capture {
namespace {

// Studio code (16..235) to full range (0..255), rounded and clamped.
constexpr std::array<std::uint8_t, 256> MakeExpansion() {
  std::array<std::uint8_t, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const int value = ((code - 16) * 255 * 2 + 219) / (219 * 2);
    table[code] = static_cast<std::uint8_t>(std::clamp(code < 16 ? 0 : value, 0, 255));
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kExpand = MakeExpansion();

// BT.601 luma weights in 1/65536: 0.299, 0.587, 0.114.
constexpr int kWeightR = 19595;
constexpr int kWeightG = 38470;
constexpr int kWeightB = 7471;

// A frame of that size with room for its pixels; an empty one for a size of no pixels.
Frame SizedFrame(int width, int height) {
  Frame frame;
  if (width <= 0 || height <= 0) return frame;
  frame.width = width;
  frame.height = height;
  frame.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  frame.luma.resize(static_cast<std::size_t>(width) * height);
  return frame;
}

}  // namespace

Frame FrameFromRgb24(const std::uint8_t* pixels, int width, int height, int stride, Range range) {
  Frame frame = SizedFrame(width, height);
  if (frame.width == 0) return frame;
  std::uint8_t* rgb = frame.rgb.data();
  std::uint8_t* luma = frame.luma.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, row += 3, rgb += 3, ++luma) {
      const int weighted = kWeightR * row[0] + kWeightG * row[1] + kWeightB * row[2] + 32768;
      if (range == Range::kStudio) {
        *luma = static_cast<std::uint8_t>(weighted >> 16);
        rgb[0] = kExpand[row[0]];
        rgb[1] = kExpand[row[1]];
        rgb[2] = kExpand[row[2]];
      } else {
        // Full-range Y' (0..255) as the code a video signal would carry: 16 + 219/255 of it.
        *luma = static_cast<std::uint8_t>(16 + (((weighted >> 16) * 219 * 2 + 255) / 510));
        rgb[0] = row[0];
        rgb[1] = row[1];
        rgb[2] = row[2];
      }
    }
  }
  return frame;
}

Frame FrameFromYuv422(const std::uint8_t* pixels, int width, int height, int stride, bool uyvy) {
  Frame frame = SizedFrame(width, height);
  if (frame.width == 0) return frame;
  std::uint8_t* rgb = frame.rgb.data();
  std::uint8_t* luma = frame.luma.data();
  const int y0 = uyvy ? 1 : 0;
  const int u = uyvy ? 0 : 1;
  const int y1 = uyvy ? 3 : 2;
  const int v = uyvy ? 2 : 3;
  const auto clamp = [](int value) {
    return static_cast<std::uint8_t>(std::clamp((value + 32768) >> 16, 0, 255));
  };
  // BT.601 studio YCbCr to full-range R'G'B', in 1/65536: 255/219 on Y, 255/224 scaled chroma.
  constexpr int kY = 76309;    // 1.164
  constexpr int kRv = 104597;  // 1.596
  constexpr int kGu = 25675;   // 0.392
  constexpr int kGv = 53279;   // 0.813
  constexpr int kBu = 132201;  // 2.017
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(row) * stride;
    for (int x = 0; x < width; x += 2, in += 4) {
      const int cb = in[u] - 128;
      const int cr = in[v] - 128;
      const int red = kRv * cr;
      const int green = -kGu * cb - kGv * cr;
      const int blue = kBu * cb;
      for (int half = 0; half < 2 && x + half < width; ++half) {
        const std::uint8_t code = in[half == 0 ? y0 : y1];
        const int scaled = kY * (code - 16);
        *luma++ = code;
        *rgb++ = clamp(scaled + red);
        *rgb++ = clamp(scaled + green);
        *rgb++ = clamp(scaled + blue);
      }
    }
  }
  return frame;
}

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace brelin::capture
