// One picture from a video grabber (or the simulated camera), as the picture window shows it.
#pragma once

#include <cstdint>
#include <vector>

namespace brelin::capture {

// How a frame's RGB bytes map to light. Analog video (BT.601) carries black at 16 and white at
// 235 ("studio" range); libv4lconvert keeps that range when it turns YUV into RGB. JPEG and RGB
// sources use all of 0..255.
enum class Range { kStudio, kFull };

struct Frame {
  int width = 0;
  int height = 0;
  // RGB24, row after row, full range 0..255: what the screen shows and what the R, G, B figures
  // are taken over.
  std::vector<std::uint8_t> rgb;
  // Y' code values as the video signal carries them (BT.601: black 16, white 235; 1..254 in
  // all), one per pixel: the luma figures and the clipped share are taken over these.
  std::vector<std::uint8_t> luma;
  // The driver's frame counter, and CLOCK_MONOTONIC in nanoseconds when the frame was captured.
  std::uint32_t sequence = 0;
  std::int64_t captured_ns = 0;

  bool empty() const { return width <= 0 || height <= 0; }
};

// The frame of RGB24 `pixels` (`stride` bytes per row) in `range`: studio-range RGB is expanded to
// full range for the screen, and its luma is the BT.601 Y' code of those bytes.
Frame FrameFromRgb24(const std::uint8_t* pixels, int width, int height, int stride, Range range);

// The frame of packed 4:2:2 YUV (YUYV, or UYVY where `uyvy`) in BT.601 studio range: the Y bytes
// are the luma codes as they are, and RGB comes from the BT.601 matrix, expanded to full range.
// (libv4lconvert's own YUYV to RGB24 leaves the range and bends the colours: its 75 % blue bar
// comes out at 215 instead of 191 once expanded.)
Frame FrameFromYuv422(const std::uint8_t* pixels, int width, int height, int stride, bool uyvy);

// CLOCK_MONOTONIC in nanoseconds, the clock of V4L2 buffer timestamps.
std::int64_t MonotonicNanoseconds();

}  // namespace brelin::capture
