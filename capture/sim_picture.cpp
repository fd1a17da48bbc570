// The simulated picture: the scene, the camera's processing of it, and its paced frame source.
#include "capture/sim_picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "camera/profile.h"
#include "camera/settings.h"

namespace brelin::capture {
namespace {

using camera::Get;
using camera::Id;

// Draws the simulated camera's picture and hands it out at television pace. SimCameraFeed forwards
// adapter calls to the simulated camera and copies the camera's registers to a SimRegisterBoard
// after each one. SimulatedSource::Read fetches that copy, decodes it with StateFromRegisters and
// has RenderSimPicture redraw only when the decoded state or the picture height has changed. The
// board is the one object both sides share, and its mutex guards each access. Open sets the time
// the first frame is due, so it comes before Read.
struct Rgb {
  double r;
  double g;
  double b;
};

// The eight 75 % colour bars of a test generator, left to right.
constexpr Rgb kBars[] = {
    {.r = 191, .g = 191, .b = 191}, {.r = 191, .g = 191, .b = 0}, {.r = 0, .g = 191, .b = 191},
    {.r = 0, .g = 191, .b = 0},     {.r = 191, .g = 0, .b = 191}, {.r = 191, .g = 0, .b = 0},
    {.r = 0, .g = 0, .b = 191},     {.r = 0, .g = 0, .b = 0},
};

// The scene as light, full range, at column x of row y.
Rgb Scene(int x, int y, int width, int height) {
  // At 576 rows a band is 192 rows. Rows left over when the height does not divide by three fall
  // into the lowest band, which simply takes what remains.
  const int band = height / 3;
  if (y < band) {
    const double v = width > 1 ? 255.0 * x / (width - 1) : 0;
    return {.r = v, .g = v, .b = v};
  }
  // At 720 columns a bar is 90 wide: x = 89 gives index 0 and x = 90 gives index 1.
  if (y < 2 * band) return kBars[std::min(7, x * 8 / width)];
  const int side = std::max(1, band / 2);
  const int left = width / 8;
  // Centres the square in the lowest band: with 576 rows, side is 96 and top is 384 + (192 - 96) /
  // 2 = 432.
  const int top = 2 * band + (height - 2 * band - side) / 2;
  if (x >= left && x < left + side && y >= top && y < top + side) {
    return {.r = 255, .g = 255, .b = 255};
  }
  return {.r = 128, .g = 128, .b = 128};
}

std::uint8_t ToCode(double level) {
  // Rounds first, then clamps to 1..254, the codes a video signal may carry, so an overdriven
  // level sticks at the end instead of wrapping in the byte.
  return static_cast<std::uint8_t>(std::clamp(std::lround(level), 1L, 254L));
}

}  // namespace

SimPictureState StateFromRegisters(const std::array<std::uint8_t, 256>& registers) {
  camera::RegisterBytes bytes{};
  // The settings code looks bytes up by slot while the board holds them by register address, so
  // they are rearranged before ValueIn can read them.
  for (const RegisterDescriptor& row : kRegisterMap) {
    bytes[row.slot] = registers[row.register_address];
  }
  SimPictureState state;
  state.brightness = camera::ValueIn(bytes, Get(Id::kBrightness));
  state.mirror = camera::ValueIn(bytes, Get(Id::kMirror)) != 0;
  const unsigned day_night = camera::ValueIn(bytes, Get(Id::kDayNight));
  state.colour = day_night != camera::CodeOf(Get(Id::kDayNight), "bw") &&
                 day_night != camera::CodeOf(Get(Id::kDayNight), "bw-burst");
  const unsigned mode = camera::ValueIn(bytes, Get(Id::kWb));
  const bool fixed = mode == camera::CodeOf(Get(Id::kWb), "indoor") ||
                     mode == camera::CodeOf(Get(Id::kWb), "fluorescent") ||
                     mode == camera::CodeOf(Get(Id::kWb), "outdoor");
  if (fixed) {
    // The pair holds slots, not register addresses, so it indexes `bytes`. A gain of 0 gives a
    // factor of 0.5, 0x80 about 1.002 and 0xff 1.5. Modes outside the three fixed ones keep the
    // default factor of 1.
    const camera::GainPair pair = camera::kWbGainSlots[camera::ItemIndex(Get(Id::kWb), mode)];
    state.red_factor = 0.5 + bytes[pair.red] / 255.0;
    state.blue_factor = 0.5 + bytes[pair.blue] / 255.0;
  }
  return state;
}

Frame RenderSimPicture(const SimPictureState& state, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // Brightness 16 gives gain 1 and offset 0. At 0 the gain is 0.5 and the offset -32, so black
  // comes to 16 - 32 = -16 and is clamped to 1. At 31 white comes to about 368 and is clamped to
  // 254.
  const double gain = (static_cast<double>(state.brightness) + 16.0) / 32.0;
  const double offset = 2.0 * (static_cast<double>(state.brightness) - 16.0);
  // Studio-range RGB, as a grabber's YUV turned into RGB by libv4lconvert would be.
  std::vector<std::uint8_t> studio(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = studio.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      // Only the column looked up in the scene is flipped; pixels are still written left to right.
      const int scene_x = state.mirror ? width - 1 - x : x;
      Rgb light = Scene(scene_x, y, width, height);
      light.r *= state.red_factor;
      light.b *= state.blue_factor;
      if (!state.colour) {
        // The weights add up to 1, so greys keep their level. This runs after the red and blue
        // factors, so a fixed white balance still changes the brightness of a black and white
        // picture.
        const double luma = 0.299 * light.r + 0.587 * light.g + 0.114 * light.b;
        light = {.r = luma, .g = luma, .b = luma};
      }
      const auto level = [&](double v) { return ToCode(16.0 + 219.0 * v / 255.0 * gain + offset); };
      row[x * 3] = level(light.r);
      row[x * 3 + 1] = level(light.g);
      row[x * 3 + 2] = level(light.b);
    }
  }
  return FrameFromRgb24(studio.data(), width, height, width * 3, Range::kStudio);
}

void SimRegisterBoard::Publish(const std::array<std::uint8_t, 256>& registers) {
  std::lock_guard lock(mutex_);
  // The whole array is replaced under the lock, so a reader cannot get half of an old register
  // file and half of a new one.
  registers_ = registers;
}

std::array<std::uint8_t, 256> SimRegisterBoard::registers() const {
  std::lock_guard lock(mutex_);
  return registers_;
}

void SimRegisterBoard::set_signal(bool present) {
  std::lock_guard lock(mutex_);
  signal_ = present;
}

bool SimRegisterBoard::signal() const {
  std::lock_guard lock(mutex_);
  return signal_;
}

SimCameraFeed::SimCameraFeed(std::unique_ptr<SimulatedCamera> camera, SimRegisterBoard& board)
    : ForwardingAdapter(std::unique_ptr<Adapter>(camera.get())),
      camera_(*camera.release()),
      board_(board) {
  PublishAll();
}

SimCameraFeed::SimCameraFeed(SimulatedCamera& camera, SimRegisterBoard& board)
    : ForwardingAdapter(camera), camera_(camera), board_(board) {
  PublishAll();
}

void SimCameraFeed::PublishAll() {
  std::array<std::uint8_t, 256> registers{};
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int reg = 0; reg < 256; ++reg) {
    registers[reg] = camera_.Register(static_cast<std::uint8_t>(reg));
  }
  board_.Publish(registers);
}

AdapterStatus SimCameraFeed::SendSub(AdapterHandle handle, int sub_count, int direction,
                                     const std::uint8_t* buffer, int length, int flags) {
  const AdapterStatus status =
      ForwardingAdapter::SendSub(handle, sub_count, direction, buffer, length, flags);
  // Publishes whatever the status was, and the caller still gets the status of the forwarded call.
  PublishAll();
  return status;
}

AdapterStatus SimCameraFeed::Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                                  int length) {
  const AdapterStatus status = ForwardingAdapter::Send(handle, buffer, flags, length);
  PublishAll();
  return status;
}

AdapterStatus SimCameraFeed::Receive(AdapterHandle handle, std::uint8_t* buffer, int flags,
                                     int length) {
  const AdapterStatus status = ForwardingAdapter::Receive(handle, buffer, flags, length);
  PublishAll();
  return status;
}

SimulatedSource::SimulatedSource(const SimRegisterBoard& board) : board_(board) {
  info_.device = "simulated picture";
  info_.inputs = {{.index = 0, .name = "Simulated camera", .has_standards = true}};
  info_.input = 0;
  info_.standards = {{.id = kStdPal, .name = "PAL"}, {.id = kStdNtsc, .name = "NTSC"}};
  info_.standard = kStdPal;
  Describe();
}

void SimulatedSource::Describe() {
  const bool ntsc = info_.standard == kStdNtsc;
  info_.description =
      "a fixed test scene that follows the simulated camera's brightness, white balance, mirror "
      "and day/night registers; no grabber";
  info_.format = ntsc ? "720x480 RGB24, simulated" : "720x576 RGB24, simulated";
  info_.nominal_fps = ntsc ? 30000.0 / 1001.0 : 25.0;
}

bool SimulatedSource::Open(std::string& error) {
  (void)error;
  // The first frame is due at once.
  next_ns_ = MonotonicNanoseconds();
  return true;
}

ReadStatus SimulatedSource::Read(Frame& frame, int timeout_ms, std::string& error) {
  (void)error;
  const std::int64_t now = MonotonicNanoseconds();
  const std::int64_t deadline = now + static_cast<std::int64_t>(timeout_ms) * 1'000'000;
  const auto interval = static_cast<std::int64_t>(1e9 / info_.nominal_fps);
  // A grabber without a signal delivers nothing: the wait runs out.
  if (!board_.signal() || next_ns_ > deadline) {
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(std::max<std::int64_t>(0, std::min(deadline, next_ns_) - now)));
    // Keeps the due time ahead during an outage. Left in the past, it would make the sleep above
    // zero and Read would return at once on every call.
    if (!board_.signal()) next_ns_ = MonotonicNanoseconds() + interval;
    return ReadStatus::kTimeout;
  }
  std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<std::int64_t>(0, next_ns_ - now)));
  // The moment of capture is when the frame is due, as a grabber stamps it when the field ends.
  const std::int64_t captured = MonotonicNanoseconds();
  const bool ntsc = info_.standard == kStdNtsc;
  // Fetched after the sleep, so a register change made during the wait already shows in this
  // frame.
  const SimPictureState state = StateFromRegisters(board_.registers());
  // drawn_state_ starts out empty, so the first frame is drawn in any case. The height stands for
  // the standard, which is not part of the state.
  if (drawn_state_ != state || drawn_.height != (ntsc ? 480 : 576)) {
    drawn_ = RenderSimPicture(state, 720, ntsc ? 480 : 576);
    drawn_state_ = state;
  }
  // A copy, so the cached picture stays as drawn while the caller's frame gets its own number and
  // time.
  frame = drawn_;
  frame.sequence = sequence_++;
  frame.captured_ns = captured;
  // Paced like a grabber: a late frame does not make the next one early.
  next_ns_ = std::max(next_ns_ + interval, captured - interval / 2);
  return ReadStatus::kFrame;
}

bool SimulatedSource::SelectInput(int index, std::string& error) {
  if (index != 0) {
    error = "the simulated picture has one input";
    return false;
  }
  return true;
}

bool SimulatedSource::SelectStandard(std::uint64_t id, std::string& error) {
  if (id != kStdPal && id != kStdNtsc) {
    error = "the simulated picture offers PAL and NTSC";
    return false;
  }
  // Describe must follow, because Read takes its frame interval from the nominal_fps set there. An
  // unknown id has returned before this and changes nothing.
  info_.standard = id;
  Describe();
  return true;
}

Signal SimulatedSource::signal() { return board_.signal() ? Signal::kPresent : Signal::kNone; }

}  // namespace brelin::capture
