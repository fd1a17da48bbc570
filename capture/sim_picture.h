// The simulated camera's picture: a fixed test scene, processed the way the simulated camera's
// registers say (brightness, white balance, mirror, black and white), so that the picture window
// and its figures work without a camera or a grabber.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "capture/frame.h"
#include "capture/source.h"
#include "link/forwarding_adapter.h"
#include "link/sim_camera.h"

namespace brelin::capture {

// What the picture follows, decoded from the camera's register file (by register address).
struct SimPictureState {
  unsigned brightness = 0x10;  // "brightness" (register 8b), 00..1f; 10 leaves the scene as it is
  bool mirror = false;         // "mirror" (bit 7 of register 04)
  bool colour = true;          // "day-night": false for bw and bw-burst; auto counts as day
  // The factors on red and blue: 1 in the automatic white balances and push-to-white (they
  // bring the scene's grey to R = G = B); in the fixed modes 0.5 + gain / 255 of the mode's own
  // R-gain and B-gain registers (0x80 is about neutral).
  double red_factor = 1.0;
  double blue_factor = 1.0;

  bool operator==(const SimPictureState&) const = default;
};

SimPictureState StateFromRegisters(const std::array<std::uint8_t, 256>& registers);

// The scene at `width` x `height`, top to bottom: a grey ramp from black (left) to white (right),
// the eight 75 % colour bars (white, yellow, cyan, green, magenta, red, blue, black), and a grey
// field with a white square at its left. Brightness scales the signal around black and moves
// its level by 4 codes per step from 10, so that 00 pushes dark parts below black and 1f bright
// parts above white.
Frame RenderSimPicture(const SimPictureState& state, int width, int height);

// The simulated camera's register file as the picture thread sees it, and whether the
// simulated grabber has a signal. Written on the panel's thread, read on the capture thread.
class SimRegisterBoard {
 public:
  SimRegisterBoard() : registers_(SimPowerOnDefaults()) {}
  void Publish(const std::array<std::uint8_t, 256>& registers);
  std::array<std::uint8_t, 256> registers() const;
  void set_signal(bool present);
  bool signal() const;

 private:
  mutable std::mutex mutex_;
  std::array<std::uint8_t, 256> registers_;
  bool signal_ = true;
};

// Sits in front of the simulated camera and publishes its register file after every adapter
// call, so that a change the panel makes shows in the picture.
class SimCameraFeed : public ForwardingAdapter {
 public:
  SimCameraFeed(std::unique_ptr<SimulatedCamera> camera, SimRegisterBoard& board);
  SimCameraFeed(SimulatedCamera& camera, SimRegisterBoard& board);

  AdapterStatus SendSub(AdapterHandle handle, int sub_count, int direction,
                        const std::uint8_t* buffer, int length, int flags) override;
  AdapterStatus Send(AdapterHandle handle, const std::uint8_t* buffer, int flags,
                     int length) override;
  AdapterStatus Receive(AdapterHandle handle, std::uint8_t* buffer, int flags, int length) override;

 private:
  void PublishAll();

  SimulatedCamera& camera_;
  SimRegisterBoard& board_;
};

// The frame source of the simulated picture: 720x576 at 25 frames a second (PAL) or 720x480 at
// 30000/1001 (NTSC), paced by the clock as a grabber is.
class SimulatedSource : public FrameSource {
 public:
  explicit SimulatedSource(const SimRegisterBoard& board);

  bool Open(std::string& error) override;
  const SourceInfo& info() const override { return info_; }
  ReadStatus Read(Frame& frame, int timeout_ms, std::string& error) override;
  bool SelectInput(int index, std::string& error) override;
  bool SelectStandard(std::uint64_t id, std::string& error) override;
  Signal signal() override;

 private:
  void Describe();

  const SimRegisterBoard& board_;
  SourceInfo info_;
  // The scene is drawn again only when what it follows changed (or the standard did).
  std::optional<SimPictureState> drawn_state_;
  Frame drawn_;
  std::int64_t next_ns_ = 0;
  std::uint32_t sequence_ = 0;
};

inline constexpr std::uint64_t kStdPal = 0x000000ff;   // V4L2_STD_PAL
inline constexpr std::uint64_t kStdNtsc = 0x0000b000;  // V4L2_STD_NTSC

}  // namespace brelin::capture
