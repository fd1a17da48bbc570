// Where frames come from: a V4L2 grabber or the simulated camera's picture, behind one interface
// that the capture thread drives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/frame.h"

namespace brelin::capture {

struct Input {
  int index = 0;
  std::string name;            // as the driver names it: "Composite", "S-Video"
  bool has_standards = false;  // an analog input with TV standards (PAL, NTSC, ...)
};

struct Standard {
  std::uint64_t id = 0;  // v4l2_std_id
  std::string name;      // "PAL", "NTSC-M"
};

// What the user sees of a source: which device, its inputs and standards, the format in use.
struct SourceInfo {
  std::string device;       // "/dev/video0", or "simulated picture"
  std::string description;  // "usbtv: USBTV007 Video Grabber (usb-0000:00:14.0-1)"
  std::vector<Input> inputs;
  int input = -1;
  std::vector<Standard> standards;  // of the current input
  std::uint64_t standard = 0;
  std::string format;      // "720x576 YUYV interlaced, converted to RGB24"
  double nominal_fps = 0;  // from the standard or the frame interval; 0 where unknown
};

enum class Signal { kPresent, kNone, kUnknown };
enum class ReadStatus { kFrame, kTimeout, kLost };

// Used by one thread at a time (the capture thread), never shared.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Opens the device and starts streaming; false with `error` in plain words.
  virtual bool Open(std::string& error) = 0;
  virtual const SourceInfo& info() const = 0;
  // Waits at most `timeout_ms` for the next frame. kLost: the device is gone (unplugged).
  virtual ReadStatus Read(Frame& frame, int timeout_ms, std::string& error) = 0;
  // Switch input or TV standard, restarting the stream (the format may change with either).
  virtual bool SelectInput(int index, std::string& error) = 0;
  virtual bool SelectStandard(std::uint64_t id, std::string& error) = 0;
  // Whether the current input sees a video signal now.
  virtual Signal signal() = 0;
};

}  // namespace brelin::capture
